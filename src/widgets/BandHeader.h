#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QTableView;

namespace tolvanik {

// A strip of band captions above a grid's column titles; each band spans a run of columns and
// follows their widths and the horizontal scroll.
class BandHeader final : public QWidget {
    Q_OBJECT

public:
    struct Band {
        QString caption;
        int firstColumn = 0;
        int columnCount = 0;
    };

    BandHeader(QTableView* view, std::vector<Band> bands, QWidget* parent = nullptr);
    const std::vector<Band>& bands() const { return m_bands; }
    QStringList captions() const;
    // The band's width as drawn: the sum of its visible columns.
    int bandWidth(int band) const;
    // Bands within the first columns stay put while the rest scroll under them.
    void setFrozenColumns(int count)
    {
        m_frozenColumns = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    std::vector<Band> m_bands;
    int m_frozenColumns = 0;
};

} // namespace tolvanik
