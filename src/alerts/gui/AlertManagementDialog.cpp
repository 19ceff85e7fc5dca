/*
 * Shows two tabs, each a button row over a read-only QTableView on the same shared
 * AlertConditionModel, so both grids show the same rows. A click in a grid becomes a queued
 * selectRow on the model. The model's currentRowChanged then drives followCurrentRow, which moves
 * both grids, with m_following keeping those moves from being taken as clicks. The buttons call
 * append, edit or deleteCurrent, show any returned message in a critical box and, on success, open
 * the shared editor on the current record.
 */
#include "alerts/gui/AlertManagementDialog.h"

#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertConditionModel.h"
#include "widgets/BandHeader.h"
#include "widgets/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

// The client area has a fixed size, so the dialog cannot be resized.
constexpr int kClientWidth = 597;
constexpr int kClientHeight = 511;
// Holds the 31-pixel buttons with 9-pixel margins above and below: 9 + 31 + 9 = 49.
constexpr int kTopPanelHeight = 49;
constexpr int kFooterHeight = 20;

} // namespace

AlertManagementDialog::AlertManagementDialog(
    AlertConditionModel* conditions, AlertConditionEditor* editor, QWidget* parent)
    : QDialog(parent)
    , m_conditions(conditions)
    , m_editor(editor)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("F_yj_gl"));
    setWindowTitle(QStringLiteral("预警管理"));
    // Modeless, so the editor and the main window stay usable while it is open.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(kClientWidth, kClientHeight);

    m_tabs->setObjectName(QStringLiteral("cxPageControl1"));
    m_tabs->addTab(
        buildTab("cxTabSheet1", "cxGrid1", "cxButton3", "cxButton1", "cxButton2"), QStringLiteral("预警管理"));
    m_tabs->addTab(
        buildTab("cxTabSheet2", "cxGrid2", "cxButton4", "cxButton5", "cxButton6"), QStringLiteral("预警记录"));
    m_tabs->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // The connection is made before the first follow, so both grids start on the model's current
    // row and track it from then on.
    connect(m_conditions, &AlertConditionModel::currentRowChanged, this, &AlertManagementDialog::followCurrentRow);
    followCurrentRow(m_conditions->currentRow());
}

QWidget* AlertManagementDialog::buildTab(
    const char* pageName, const char* gridName, const char* addName, const char* changeName, const char* deleteName)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(pageName));

    auto* top = new QWidget(page);
    top->setFixedHeight(kTopPanelHeight);
    auto* buttons = new QHBoxLayout(top);
    buttons->setContentsMargins(0, 9, 4, 9);
    buttons->setSpacing(2);
    buttons->addStretch(1);
    // Each button is 63 by 31. With autoDefault off, Enter does not click whichever button has
    // focus.
    const auto button = [&](const char* name, const char* text, void (AlertManagementDialog::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), top);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedSize(63, 31);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    button(addName, "增加", &AlertManagementDialog::addCondition);
    button(changeName, "修改", &AlertManagementDialog::changeCondition);
    button(deleteName, "删除", &AlertManagementDialog::deleteCondition);

    auto* view = new QTableView(page);
    view->setObjectName(QString::fromUtf8(gridName) + QStringLiteral("DBBandedTableView1"));
    view->setModel(m_conditions);
    // Editing is off in the view as well as in the model's flags.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setHighlightSections(false);
    // The narrowest columns (20 pixels) are below the header's default minimum.
    view->horizontalHeader()->setMinimumSectionSize(10);
    for (int c = 0; c < AlertConditionModel::ColumnCount; ++c)
        view->setColumnWidth(c, AlertConditionModel::columnWidth(c));
    // The first call fills slot 0 and the second fills slot 1; a third call would overwrite slot
    // 1.
    const int tab = m_grids[0] ? 1 : 0;
    m_grids[tab] = view;
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Ignores moves made by followCurrentRow, cleared selections (invalid index) and clicks on
        // the row that is already current.
        if (m_following || !current.isValid() || current.row() == m_conditions->currentRow())
            return;
        // Moving may post the record and re-read the rows: done once the view has finished
        // handling the click, after which both grids follow the row that is current then.
        const int row = current.row();
        QMetaObject::invokeMethod(
            this, [this, row] { report(m_conditions->selectRow(row)); }, Qt::QueuedConnection);
    });

    // A single band captioned "预警" spans every column.
    auto* bands = new BandHeader(view, { { QStringLiteral("预警"), 0, AlertConditionModel::ColumnCount } }, page);
    bands->setObjectName(QString::fromUtf8(gridName) + QStringLiteral("Bands"));
    // The footer row: shown, with nothing summed.
    auto* footer = new QWidget(page);
    footer->setObjectName(QString::fromUtf8(gridName) + QStringLiteral("Footer"));
    footer->setFixedHeight(kFooterHeight);
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Button);

    auto* grid = new QWidget(page);
    grid->setObjectName(QString::fromUtf8(gridName));
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(bands);
    gridLayout->addWidget(view, 1);
    gridLayout->addWidget(footer);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grid, 1);
    return page;
}

// A tab outside 0 and 1 gives nullptr.
QTableView* AlertManagementDialog::grid(int tab) const { return tab >= 0 && tab < 2 ? m_grids[tab] : nullptr; }

void AlertManagementDialog::followCurrentRow(int row)
{
    // Set while this method runs, so the selection changes below are not taken as user clicks. The
    // constructor builds both grids before the first call, so neither slot is null here.
    m_following = true;
    for (QTableView* view : m_grids) {
        // With no current row, both selections are cleared.
        if (row < 0) {
            view->selectionModel()->clear();
            continue;
        }
        // A grid already current and selected on that row is left alone, so it emits no extra
        // change.
        if (view->currentIndex().row() == row && view->selectionModel()->isRowSelected(row, {}))
            continue;
        const QModelIndex at = m_conditions->index(row, 0);
        view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_following = false;
}

void AlertManagementDialog::report(const QString& message)
{
    if (!message.isEmpty())
        MessageBox::critical(this, message);
}

// Showing it again while it is open only raises and activates it.
void AlertManagementDialog::showDialog()
{
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void AlertManagementDialog::addCondition()
{
    const QString message = m_conditions->append();
    // On a refusal or an error the editor is not opened.
    if (!message.isEmpty()) {
        report(message);
        return;
    }
    m_editor->showForCurrentRecord();
}

void AlertManagementDialog::changeCondition()
{
    const QString message = m_conditions->edit();
    if (!message.isEmpty()) {
        report(message);
        return;
    }
    m_editor->showForCurrentRecord();
}

// Only an error produces a message; after the refresh, both grids follow whichever row is current.
void AlertManagementDialog::deleteCondition() { report(m_conditions->deleteCurrent()); }

} // namespace tolvanik
