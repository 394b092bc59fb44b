// The window as a person's desktop meets it: the keys that reach its controls, what a
// screen reader learns of it through Qt's accessibility interface, Qt's own dialogs in
// Chinese and centred, and the window states it refuses. Offscreen.

#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/AgreementMemo.h"
#include "app/Application.h"
#include "app/FolderEdit.h"
#include "app/Gauge.h"
#include "app/LabelledEdit.h"
#include "app/NewInstall.h"
#include "app/PageControl.h"
#include "app/PictureBox.h"
#include "app/QtDialogs.h"
#include "app/QtTranslation.h"
#include "platform/core/CodePage.h"
#include "support/WizardWindow.h"

using namespace cp936::literals;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface under the root that the tree reports as showing, depth first.
void CollectShowing(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& showing) {
    // An invisible node ends the walk there: its whole subtree is skipped, so the controls of a
    // hidden page drop out without each of them being asked.
    if (node->state().invisible) return;
    showing.push_back(node);
    // A child the tree reports but cannot give is null and is passed over.
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i)) CollectShowing(child, showing);
}

std::vector<QObject*> ShowingObjects(QWidget* window) {
    std::vector<QAccessibleInterface*> showing;
    CollectShowing(Accessible(window), showing);
    std::vector<QObject*> objects;
    for (QAccessibleInterface* node : showing) objects.push_back(node->object());
    return objects;
}

bool Contains(const std::vector<QObject*>& objects, QObject* object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Runs the check on the modal dialog as soon as it shows, then closes it by the button.
void WhenDialogShows(std::function<void(QDialog*)> check, QMessageBox::StandardButton answer) {
    // With zero delay the check runs once the event loop next turns. The call that opens a modal
    // dialog blocks in the dialog's own loop, so this must be queued before that call, and the
    // check then runs inside it.
    QTimer::singleShot(0, [check, answer] {
        // Polls, while processing events, until the modal widget is up; the QVERIFY returns from
        // the lambda only, not from the test.
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        check(dialog);
        // A message box is closed by its answer's button, so the call under test returns that
        // answer; any other dialog, such as the folder browser, is rejected and answer goes
        // unused.
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            box->button(answer)->click();
        else
            dialog->reject();
    });
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing_support::WizardWindow> window_;

    // Valid only between init and cleanup, while window_ holds a window.
    TMainForm& Form() { return *window_->form; }

    // Compares the frame's centre with the centre of the screen's available area exactly, so a
    // dialog off by even one pixel fails.
    void ExpectCentredOnTheScreen(const QWidget* dialog) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dialog->frameGeometry().center(), screen.center());
    }

private slots:
    // Runs once before all tests; each test then gets a new window from init and loses it in
    // cleanup, so every test starts on the splash page with nothing left from the one before.
    void initTestCase() { PrepareApplication(); }

    void init() { window_ = testing_support::OpenWizardWindow(); }

    void cleanup() { window_.reset(); }

    // ---- Keys ----

    void opensTheSplashByKey_data() {
        // Each row runs opensTheSplashByKey once; Enter and keypad Enter are different key codes
        // and both must act.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void opensTheSplashByKey() {
        QFETCH(int, key);
        TMainForm& f = Form();
        // The window opens with the splash focused, so the key needs no setFocus first; FStep 1 is
        // the agreement page.
        QCOMPARE(QApplication::focusWidget(), f.Image1);
        QTest::keyClick(f.Image1, Qt::Key(key));
        QCOMPARE(f.FStep, 1);
        QVERIFY(f.TabSheet1->isVisible());
        // The box the person has not yet read is as it was: unchecked, next disabled.
        QVERIFY(!f.CheckBox1->isChecked());
        QVERIFY(!f.NextStepBtn->isEnabled());
    }

    void reachesNoControlUnderTheSplash() {
        TMainForm& f = Form();
        // Back on the splash from the agreement page, with its box focused.
        QTest::mouseClick(f.Image1, Qt::LeftButton);
        // The box is focused before going back so that the test shows the focus leaving the hidden
        // page for the splash instead of staying on the box.
        f.CheckBox1->setFocus();
        QTest::mouseClick(f.PreStepBtn, Qt::LeftButton);
        QCOMPARE(f.FStep, 0);
        QCOMPARE(QApplication::focusWidget(), f.Image1);
        for (QWidget* page : {f.TabSheet1, f.TabSheet2, f.TabSheet3, f.TabSheet4})
            QVERIFY(!page->isVisible());
        // Tab goes round the splash and the exit button only; Space on the hidden box's
        // place ticks nothing.
        QTest::keyClick(f.Image1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.ExitBtn);
        QTest::keyClick(f.ExitBtn, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Image1);
        QTest::keyPress(f.Image1, Qt::Key_Space);
        QCOMPARE(f.FStep, 0);  // a push button acts when Space is let go
        QTest::keyRelease(f.Image1, Qt::Key_Space);
        // Step 1 with the box still unchecked shows the Space reached the splash and not the
        // hidden box.
        QCOMPARE(f.FStep, 1);
        QVERIFY(!f.CheckBox1->isChecked());
    }

    void showsTheSplashFocusOnlyAfterAKeyMovedIt() {
        TMainForm& f = Form();
        // Grabbed while the splash holds the focus it opened with; after Tab twice the focus is
        // back on it, moved by keys, and its picture must differ.
        const QImage byMouse = f.Image1->grab().toImage();
        QTest::keyClick(f.Image1, Qt::Key_Tab);
        QTest::keyClick(f.ExitBtn, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.Image1);
        QVERIFY(f.Image1->grab().toImage() != byMouse);
    }

    // ---- Screen readers ----

    void namesEveryControlByItsLabel() {
        TMainForm& f = Form();
        // The expected name is the caption the form shows beside or on the control, and the role
        // is what a screen reader announces it as.
        const struct {
            QWidget* control;
            const char* name;
            QAccessible::Role role;
        } controls[] = {
            {f.Edit2, "公司名称", QAccessible::EditableText},
            {f.Edit4, "通信地址", QAccessible::EditableText},
            {f.Edit5, "部门名称", QAccessible::EditableText},
            {f.Edit6, "邮政编码", QAccessible::EditableText},
            {f.DE1, "软件将安装在下面的文件夹中，你也可以选择自定的文件夹",
             QAccessible::EditableText},
            {f.DE1->BrowseButton(), "浏览", QAccessible::Button},
            {f.Memo1, "许可协议", QAccessible::EditableText},
            {f.CheckBox1, "我同意，接受此协议。", QAccessible::CheckBox},
            {f.Image1, "开始安装", QAccessible::Button},
        };
        for (const auto& control : controls) {
            QAccessibleInterface* node = Accessible(control.control);
            QVERIFY(node);
            QCOMPARE(node->text(QAccessible::Name), Q(control.name));
            QCOMPARE(node->role(), control.role);
        }
        // Each box is labelled by its caption label.
        const auto labels = Accessible(f.Edit2)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->object(), f.Edit2->EditLabel());
    }

    void pressesTheSplashLikeAButton() {
        TMainForm& f = Form();
        QAccessibleInterface* splash = Accessible(f.Image1);
        // The description is separate from the name "开始安装" checked above, so a reader gives both.
        QCOMPARE(splash->text(QAccessible::Description), Q("点击开始安装"));
        QAccessibleActionInterface* actions = splash->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Pressing through the accessibility interface must act as a click: the agreement page
        // opens and the splash turns invisible, while the box stays unticked.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.FStep, 1);
        QVERIFY(splash->state().invisible);
        QVERIFY(!f.CheckBox1->isChecked());
    }

    void showsOnlyTheShowingPage() {
        TMainForm& f = Form();
        // On the splash only the splash and exit button show; the failing control's object name
        // goes into the message.
        const std::vector<QObject*> onSplash = ShowingObjects(&f);
        QVERIFY(Contains(onSplash, f.Image1));
        QVERIFY(Contains(onSplash, f.ExitBtn));
        for (QWidget* hidden : std::initializer_list<QWidget*>{f.CheckBox1, f.Memo1, f.DE1, f.Edit2,
                                                               f.Gauge1, f.NextStepBtn})
            QVERIFY2(!Contains(onSplash, hidden), qPrintable(hidden->objectName()));

        // A click moves to the agreement page, where the splash leaves the tree and the later
        // pages stay out.
        QTest::mouseClick(f.Image1, Qt::LeftButton);
        const std::vector<QObject*> onAgreement = ShowingObjects(&f);
        QVERIFY(Contains(onAgreement, f.CheckBox1) && Contains(onAgreement, f.Memo1));
        QVERIFY(!Contains(onAgreement, f.Image1));
        QVERIFY(!Contains(onAgreement, f.DE1) && !Contains(onAgreement, f.Edit2));
    }

    void reportsTheGaugeValue() {
        TMainForm& f = Form();
        QAccessibleInterface* gauge = Accessible(f.Gauge1);
        QCOMPARE(gauge->role(), QAccessible::ProgressBar);
        QAccessibleValueInterface* value = gauge->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        // Setting 42 must show both as the numeric value and as the text "42%".
        f.SetGaugeProgress(42);
        QCOMPARE(value->currentValue().toInt(), 42);
        QCOMPARE(gauge->text(QAccessible::Value), Q("42%"));
    }

    // ---- Qt's dialogs ----

    void speaksChineseInQtsDialogs() {
        // Each WhenDialogShows is queued before the blocking call that opens its dialog.
        QtDialogs dialogs;
        WhenDialogShows(
            [this](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QCOMPARE(box->button(QMessageBox::Ok)->text(), Q("确定"));
                QCOMPARE(box->parentWidget(), &Form());
                ExpectCentredOnTheScreen(box);
                // Wide enough for its whole caption in a title bar.
                QFont bold = box->font();
                bold.setBold(true);
                QVERIFY(box->width() > QFontMetrics(bold).horizontalAdvance(box->windowTitle()));
            },
            QMessageBox::Ok);
        // The texts go in as code page 936 bytes (the _gbk literals); the button text checked is
        // Qt's own, in Chinese.
        dialogs.MessageDialog(ApplicationTitle(), "    公司名称不能为空！    "_gbk);

        WhenDialogShows(
            [this](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                // With their access keys, as the system's own boxes have them.
                QCOMPARE(box->button(QMessageBox::Yes)->text(), Q("是(&Y)"));
                QCOMPARE(box->button(QMessageBox::No)->text(), Q("否(&N)"));
                QCOMPARE(box->windowTitle(), Q("提示"));
                ExpectCentredOnTheScreen(box);
            },
            QMessageBox::No);
        // Answering No makes YesNoBox give false.
        QVERIFY(!dialogs.YesNoBox("提示"_gbk, "你确定要退出安装吗? "_gbk));

        WhenDialogShows(
            [this](QDialog* dialog) {
                auto* browser = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(browser);
                QCOMPARE(browser->parentWidget(), &Form());
                QCOMPARE(browser->labelText(QFileDialog::Reject), Q("取消"));
            },
            QMessageBox::Cancel);
        // The browser is rejected, so BrowseForFolder must give back a false value, as when the
        // person cancels.
        QVERIFY(!dialogs.BrowseForFolder("C:\\"));
    }

    void leavesQtInEnglishWithoutItsTranslation() {
        // Both an empty folder and a path that does not exist lead to false: no translation file
        // found leaves Qt's English.
        QTemporaryDir empty;
        QVERIFY(!LoadQtTranslation(empty.path()));
        QVERIFY(!LoadQtTranslation(empty.filePath(QStringLiteral("missing"))));
    }

    // ---- Window states ----

    void refusesToBeMaximisedOrFullScreen_data() {
        // Each row asks for one state the window must refuse.
        QTest::addColumn<int>("state");
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
    }

    void refusesToBeMaximisedOrFullScreen() {
        QFETCH(int, state);
        TMainForm& f = Form();
        QWindow* window = f.windowHandle();
        // Only asks for the state; the window's answer comes through events, hence the waits
        // below.
        window->setWindowStates(Qt::WindowStates(state));
        // Meanwhile the window takes the size the display gives it; then it is normal, of
        // its own size, and fixed again.
        QVERIFY(f.maximumSize() != f.minimumSize());
        QTRY_COMPARE(window->windowStates(), Qt::WindowStates(Qt::WindowNoState));
        // 492x337 is the window's fixed size: maximum and minimum both equal it again, so it
        // cannot be resized.
        QTRY_COMPARE(f.maximumSize(), QSize(492, 337));
        QCOMPARE(f.minimumSize(), QSize(492, 337));
        QCOMPARE(f.size(), QSize(492, 337));
        QVERIFY(f.isVisible());
    }
};

// Builds the application and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class lies in this .cpp file.
QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
