#pragma once

#include <QFrame>

#include <array>

class QLabel;

namespace tolvanik {

struct IndexStripEntry;

// The four market indices with their value and rising, falling and unchanged counts.
class IndexStrip final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kBlocks = 4;

    explicit IndexStrip(QWidget* parent = nullptr);
    // Positions 3 and above share the last block.
    static int blockOf(int position);
    void showEntry(const IndexStripEntry& entry);

    QLabel* valueLabel(int block) const { return m_blocks.at(static_cast<std::size_t>(block)).value; }
    QLabel* risingLabel(int block) const { return m_blocks.at(static_cast<std::size_t>(block)).rising; }
    QLabel* fallingLabel(int block) const { return m_blocks.at(static_cast<std::size_t>(block)).falling; }
    QLabel* unchangedLabel(int block) const { return m_blocks.at(static_cast<std::size_t>(block)).unchanged; }

private:
    struct Block {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
        QLabel* rising = nullptr;
        QLabel* falling = nullptr;
        QLabel* unchanged = nullptr;
    };
    std::array<Block, kBlocks> m_blocks;
};

} // namespace tolvanik
