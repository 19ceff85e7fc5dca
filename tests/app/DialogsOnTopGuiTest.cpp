// With both always-on-top floating windows on screen, every dialog and message box opens above
// them and takes the focus, so a modal box can always be answered.

#include "support/GuiDesktopFixture.h"

#include "app/AboutBox.h"
#include "widgets/DialogsOnTop.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

class DialogsOnTopTest : public GuiDesktopFixture {
protected:
    void SetUp() override
    {
        GuiDesktopFixture::SetUp();
        DialogsOnTop::install();
        m_monitor->show();
        m_grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->activateWindow();
    }

    static void expectOnTopWithFocus(QWidget* dialog)
    {
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }))
            << "active: "
            << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none");
    }
};

TEST_F(DialogsOnTopTest, MessageBoxesAboutBoxAndOtherDialogsOpenAboveTheFloatingWindows)
{
    MessageBox::information(nullptr, QStringLiteral("至少需要选择一只监控股票"));
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            box = b;
    }
    expectOnTopWithFocus(box);
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    box->close();

    AboutBox about(&m_mainWindow);
    about.showModal();
    expectOnTopWithFocus(&about);
    about.close();

    // A dialog made anywhere else in the program, knowing nothing of the floating windows.
    QDialog settings;
    settings.setModal(true);
    settings.show();
    expectOnTopWithFocus(&settings);
}

} // namespace
