// The wizard's window driven by real mouse and key events on the offscreen platform, with
// dialogs answered by the test.

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/AgreementMemo.h"
#include "app/Application.h"
#include "app/ErrorHandler.h"
#include "app/FolderEdit.h"
#include "app/Gauge.h"
#include "app/JpegPicture.h"
#include "app/LabelledEdit.h"
#include "app/Labels.h"
#include "app/NewInstall.h"
#include "app/PageControl.h"
#include "app/PictureBox.h"
#include "app/UiText.h"
#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"
#include "platform/core/WinPath.h"
#include "platform/files/PathMapping.h"
#include "platform/files/WinFiles.h"
#include "platform/registry/PrefixSkeleton.h"
#include "support/TestDialogs.h"
#include "support/WizardWindow.h"

using testing_support::TestDialogs;
using Kind = TestDialogs::Kind;

using namespace cp936::literals;

namespace {

// Decodes a UTF-8 literal, so the Chinese captions in this file compare as text rather than as raw
// bytes.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Forwards to the window helper, so every case enters text in a box the same way.
void Type(QWidget* box, const QString& text) { testing_support::WizardWindow::Type(box, text); }

// Maps the control's origin through all its parents, so nested controls such as TabSheet1 inside
// PC are checked against positions in the window itself rather than in their parent.
QRect InWindow(const QWidget* control, const QWidget* window) {
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

}  // namespace

// Registers these types with Qt's meta-type system, so QTest data columns can hold them;
// appendsTheProductFolder_data uses both.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::optional<std::string>)

class WizardTest : public QObject {
    Q_OBJECT

private:
    // A fresh wizard window for each test function, made in init and destroyed in cleanup. Each
    // case therefore starts on the splash with an empty dialog log and empty queues of answers.
    std::unique_ptr<testing_support::WizardWindow> window_;

    // Dereferences window_, so it is valid only between init and cleanup.
    TMainForm& Form() { return *window_->form; }
    void Click(QWidget* control) { window_->Click(control); }
    void ToInformationPage() { window_->ToInformationPage(); }
    // Checks both the step counter and the page's visibility, because the two could disagree.
    void ExpectStep(int step, QWidget* page) {
        QCOMPARE(Form().FStep, step);
        QVERIFY(page->isVisible());
    }

private slots:
    // Runs once, before the first test function.
    void initTestCase() { PrepareApplication(); }

    void init() { window_ = testing_support::OpenWizardWindow(); }

    void cleanup() { window_.reset(); }

    void startsOnTheSplash() {
        QCOMPARE(Form().FStep, 0);
        // The window title and ApplicationTitle end in different words, and ApplicationTitle is
        // compared as GBK bytes, not as a QString.
        QCOMPARE(Form().windowTitle(), Q("Korvane通用机器设备管理系统-安装程序"));
        QCOMPARE(ApplicationTitle(), "Korvane通用机器设备管理系统-安装向导"_gbk);
        QVERIFY(Form().Image1->isVisible());
        QVERIFY(!Form().Image2->isVisible());
        QVERIFY(!Form().NextStepBtn->isVisible());
        QVERIFY(!Form().PreStepBtn->isVisible());
        QVERIFY(Form().ExitBtn->isVisible() && Form().ExitBtn->isEnabled());
        QCOMPARE(Form().ExitBtn->text(), Q("※ 退出"));
        QVERIFY(!Form().Timer1->isActive());
        QCOMPARE(Form().Timer1->interval(), 100);
        QCOMPARE(Form().Gauge1->Progress(), 0);
        QCOMPARE(Form().Image1->toolTip(), Q("点击开始安装"));
        QCOMPARE(Form().Image1->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(Form().FSystemDir, std::string("C:\\windows\\system32"));
        // The source folder is the folder part of the running module's file name.
        QCOMPARE(Form().FSourceDir, core::FolderOf(win::GetModuleFileNameA()));
        QCOMPARE(Form().DE1->Text(), std::string("C:\\Program Files\\Korvane"));
        QCOMPARE(Form().DE1->InitialDir(), std::string("C:\\Program Files"));
        QCOMPARE(Form().Memo1->toPlainText().isEmpty(), false);
    }

    // An equal minimum and maximum size makes the window fixed in size, and the flags check rules
    // out the minimise and maximise buttons.
    void keepsItsGeometry() {
        TMainForm& f = Form();
        QCOMPARE(f.size(), QSize(492, 337));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(!(f.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const struct {
            QWidget* control;
            QRect expected;
        } cases[] = {
            {f.Bevel1, {4, 297, 486, 2}},
            {f.Panel2, {0, 0, 492, 289}},
            {f.PC, {0, 0, 492, 289}},
            {f.TabSheet1, {4, 26, 484, 259}},
            {f.Panel1, {0, 0, 492, 288}},
            {f.Image1, {0, 0, 492, 288}},
            {f.NextStepBtn, {306, 304, 90, 25}},
            {f.PreStepBtn, {213, 304, 90, 25}},
            {f.ExitBtn, {399, 304, 90, 25}},
            {f.Memo1, {4, 86, 483, 170}},
            {f.CheckBox1, {5, 263, 185, 17}},
            {f.DE1, {60, 194, 371, 21}},
            {f.Edit2, {84, 101, 349, 20}},
            {f.Edit5, {84, 149, 185, 20}},
            {f.Edit6, {84, 173, 81, 20}},
            {f.Gauge1, {5, 266, 482, 19}},
            {f.RxLabel1, {42, 72, 0, 0}},
        };
        // Every expected rectangle is in window coordinates, through InWindow.
        for (const auto& c : cases) QCOMPARE(InWindow(c.control, &f), c.expected);
        // Only the top-left corners of these labels are compared; their sizes are not pinned.
        QCOMPARE(InWindow(f.InfoLabel, &f).topLeft(), QPoint(7, 252));
        QCOMPARE(InWindow(f.Label1, &f).topLeft(), QPoint(4, 291));
        QCOMPARE(InWindow(f.Label16, &f).topLeft(), QPoint(279, 152));
        // A labelled edit's caption ends 3 pixels left of its box, centred on it.
        const QRect caption = f.Edit4->EditLabel()->geometry();
        // QRect::right() is the last pixel inside the rectangle. For a caption spanning x 20 to
        // 77, right() is 77, so the box must begin at 77 + 1 + 3 = 81.
        QCOMPARE(caption.right() + 1 + 3, f.Edit4->x());
        QCOMPARE(caption.center().y(), f.Edit4->geometry().center().y());
    }

    void stacksThePanelsAndTheCornerLabel() {
        TMainForm& f = Form();
        // The splash covers the page container but for its last row.
        QCOMPARE(f.childAt(10, 10), f.Image1);
        QCOMPARE(f.childAt(480, 287), f.Image1);
        QVERIFY(f.childAt(10, 288) != f.Image1);
        // A click on the splash moves the wizard to step 1.
        Click(f.Image1);
        // On the wizard pages the header strip covers the page selectors, a band of the
        // panel's face lies below it, and the page begins under the header.
        QCOMPARE(f.childAt(10, 10), f.Image2);
        // The header picture is 51 rows tall (see decodesTheArtwork), so row 51 is the first row
        // of Panel1's face; on the pages Panel1 is 52 tall.
        QCOMPARE(f.childAt(10, 51), f.Panel1);
        QCOMPARE(f.childAt(14, 70), f.Label12);

        // The opaque corner label interrupts the etched line, which runs on to its right.
        const QImage shot = f.grab().toImage();
        const QColor face = f.palette().color(QPalette::Window);
        const QColor shadow = f.palette().color(QPalette::Dark);
        const int right = f.Label1->geometry().right();
        // Label1 starts at row 291, so it must reach row 298 to cover the etched line that Bevel1
        // draws at row 297.
        QVERIFY(f.Label1->geometry().bottom() >= 298);
        // Just inside the label's right edge, the label hides the line.
        QVERIFY(shot.pixel(right - 1, 297) != shadow.rgb());
        // Ten pixels past the label, the line shows in the palette's Dark colour.
        QCOMPARE(shot.pixel(right + 10, 297), shadow.rgb());
        QCOMPARE(shot.pixel(10, 51), face.rgb());
    }

    void walksForwardAndBack() {
        TMainForm& f = Form();
        Click(f.Image1);
        ExpectStep(1, f.TabSheet1);
        // On a page, Panel1 shrinks from 288 rows to the 52 of the header band.
        QCOMPARE(f.Panel1->geometry(), QRect(0, 0, 492, 52));
        QVERIFY(f.Image2->isVisible() && !f.Image1->isVisible());
        QVERIFY(f.PreStepBtn->isVisible() && f.NextStepBtn->isVisible());
        QVERIFY(!f.NextStepBtn->isEnabled());

        // The check box alone decides whether the next button is enabled.
        Click(f.CheckBox1);
        QVERIFY(f.NextStepBtn->isEnabled());
        Click(f.CheckBox1);
        QVERIFY(!f.NextStepBtn->isEnabled());
        // The third click leaves the box checked, which the rest of the walk relies on.
        Click(f.CheckBox1);

        Click(f.PreStepBtn);
        ExpectStep(0, f.Image1);
        // Back on the splash, Panel1 takes its full height again and both navigation buttons are
        // hidden.
        QCOMPARE(f.Panel1->height(), 288);
        QVERIFY(!f.PreStepBtn->isVisible() && !f.NextStepBtn->isVisible());
        Click(f.Image1);
        // The check box keeps its state across the trip back to the splash.
        QVERIFY(f.CheckBox1->isChecked() && f.NextStepBtn->isEnabled());

        Click(f.NextStepBtn);
        ExpectStep(2, f.TabSheet2);
        QVERIFY(!f.TabSheet1->isVisible());
        Click(f.NextStepBtn);
        ExpectStep(3, f.TabSheet3);
        QCOMPARE(f.NextStepBtn->text(), Q("开始安装"));
        // Entering step 3 puts the focus on the first entry box.
        QCOMPARE(QApplication::focusWidget(), f.Edit2);

        Click(f.PreStepBtn);
        ExpectStep(2, f.TabSheet2);
        // Leaving step 3 puts back the usual caption of the next button.
        QCOMPARE(f.NextStepBtn->text(), Q("下一步 >>"));
        QVERIFY(f.NextStepBtn->isEnabled());
        Click(f.PreStepBtn);
        ExpectStep(1, f.TabSheet1);
        QVERIFY(f.NextStepBtn->isEnabled());
        // A plain walk through the pages opens no dialog.
        QVERIFY(window_->dialogs.shown.empty());
    }

    void checksTheEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("message");  // empty: all checks pass
        QTest::addColumn<QString>("focus");
        // Each row fills the four boxes. Message is the expected warning, and focus is the object
        // name of the box that must receive the focus afterwards.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "" << Q("    公司名称不能为空！    ") << "Edit2";
        // A name made only of ASCII spaces counts as empty, so the check trims them before
        // testing.
        QTest::newRow("name of spaces") << "   "
                                        << "a"
                                        << "b"
                                        << "c" << Q("    公司名称不能为空！    ") << "Edit2";
        QTest::newRow("no address") << Q("公司") << ""
                                    << "b"
                                    << "c" << Q("    公司通信地址不能为空！    ") << "Edit4";
        // A single space in the department box is refused in the same way.
        QTest::newRow("no department") << Q("公司") << "a"
                                       << " "
                                       << "c" << Q("    部门名称不能为空！    ") << "Edit5";
        QTest::newRow("no postcode") << Q("公司") << "a"
                                     << "b"
                                     << "" << Q("    邮政编码不能为空！    ") << "Edit6";
        // U+3000, the ideographic space, is not trimmed, so every check passes and the
        // installation is started.
        QTest::newRow("full-width spaces are text")
            << Q("\u3000") << Q("\u3000") << Q("\u3000") << Q("\u3000") << ""
            << "";
    }

    void checksTheEntries() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, department);
        QFETCH(QString, postcode);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TMainForm& f = Form();
        ToInformationPage();
        Type(f.Edit2, name);
        Type(f.Edit4, address);
        Type(f.Edit5, department);
        Type(f.Edit6, postcode);
        // With no payload beside it the installation starts and stops at its first database
        // step; what a whole run does is the installation tests' business.
        f.FSourceDir = files::WindowsPath(window_->prefix.scratch());
        // On step 3 the next button runs the entry checks, then starts the installation if they
        // all pass.
        Click(f.NextStepBtn);

        // When the checks pass, the only dialog is the installation's error. The wizard then sits
        // on step 4 with both navigation buttons hidden and exit disabled.
        if (message.isEmpty()) {
            QCOMPARE(window_->dialogs.shown.size(), std::size_t{1});
            QVERIFY(window_->dialogs.shown.front().kind == Kind::Error);
            ExpectStep(4, f.TabSheet4);
            QVERIFY(!f.PreStepBtn->isVisible() && !f.NextStepBtn->isVisible());
            QVERIFY(!f.ExitBtn->isEnabled());
            return;
        }
        // A failed check shows exactly one message box. Its caption is the application title and
        // its text is the row's message in GBK.
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{1});
        const auto& shown = window_->dialogs.shown.front();
        QVERIFY(shown.kind == Kind::Message);
        QCOMPARE(shown.caption, ApplicationTitle());
        QCOMPARE(shown.text, Gbk(message));
        ExpectStep(3, f.TabSheet3);
        // Focus goes to the box whose check failed, named in the focus column.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(f.Edit2->text(), name);  // the checks trim nothing in the boxes
    }

    void entersLikeTab() {
        TMainForm& f = Form();
        ToInformationPage();
        QWidget* const order[] = {f.Edit2, f.Edit4, f.Edit5, f.Edit6, f.NextStepBtn};
        // The loop starts at 1 because ToInformationPage leaves the focus on Edit2, the first
        // entry of the order.
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Shift+Tab moves back from the button to Edit6, and then Shift+Return moves back one box
        // further, to Edit5.
        QTest::keyClick(f.NextStepBtn, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(f.Edit6, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), f.Edit5);
        // Escape neither moves the focus, nor leaves step 3, nor opens a dialog.
        QTest::keyClick(f.Edit5, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), f.Edit5);
        QCOMPARE(f.FStep, 3);
        QVERIFY(window_->dialogs.shown.empty());

        // Enter on the focused push button clicks it: here the first entry check fails.
        f.NextStepBtn->setFocus();
        // Key_Enter is the keypad key. Since all boxes are empty, the name check fails and the
        // focus goes to Edit2.
        QTest::keyClick(f.NextStepBtn, Qt::Key_Enter);
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{1});
        QCOMPARE(QApplication::focusWidget(), f.Edit2);
    }

    void showsTheFocusFrameWhereverTheKeyboardMovedIt() {
        TMainForm& f = Form();
        ToInformationPage();
        f.NextStepBtn->setFocus();
        const QImage unmarked = f.NextStepBtn->grab().toImage();
        // Enter from the postcode box, as a keyboard user reaches the install button.
        f.Edit6->setFocus();
        QTest::keyClick(f.Edit6, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.NextStepBtn);
        const QImage afterEnter = f.NextStepBtn->grab().toImage();
        // The same way by Tab, in a window that has not yet been told of keyboard moves.
        f.setAttribute(Qt::WA_KeyboardFocusChange, false);
        f.Edit6->setFocus();
        QTest::keyClick(f.Edit6, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.NextStepBtn);
        const QImage afterTab = f.NextStepBtn->grab().toImage();
        QVERIFY(afterTab != unmarked);  // the frame shows
        // Enter and Tab must draw an identical frame, pixel for pixel.
        QVERIFY(afterEnter == afterTab);
    }

    void isCentredByItsFrame() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = Form().frameGeometry();
        QVERIFY(frame.size() != Form().size());  // the platform draws a frame
        // The window is centred by its outer frame on the screen's available area, not by its
        // client area.
        QCOMPARE(frame.center(), screen.center());
    }

    void drawsTheSongFaceWithAnInstalledSongFace() {
        // Qt keeps the substitutes in lower case.
        const QStringList faces = QFont::substitutes(Q("宋体"));
        QVERIFY(faces.size() > 1);
        QCOMPARE(faces.front(), Q("ar pl uming cn"));
        QString face;  // the first one installed, as the font database spells it
        // The outer loop runs over the substitutes and the isEmpty guard stops later matches, so
        // face is the earliest substitute in list order that the database has installed, spelled
        // as the database spells it.
        for (const QString& substitute : faces) {
            for (const QString& family : QFontDatabase::families()) {
                if (face.isEmpty() && family.compare(substitute, Qt::CaseInsensitive) == 0)
                    face = family;
            }
        }
        QVERIFY2(!face.isEmpty(), "no Song face is installed");
        qInfo() << "宋体 is drawn with" << face;
        for (const QWidget* control :
             {static_cast<const QWidget*>(&Form()), static_cast<const QWidget*>(Form().Label9),
              static_cast<const QWidget*>(Form().Edit2)}) {
            // The form, a label and an entry box must all resolve to that installed face.
            QCOMPARE(QFontInfo(control->font()).family(), face);
        }
    }

    void memoKeepsEnterCheckBoxPassesItOn() {
        TMainForm& f = Form();
        Click(f.Image1);
        f.Memo1->setFocus();
        // In the memo, Return does not move the focus away.
        QTest::keyClick(f.Memo1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.Memo1);
        QTest::keyClick(f.Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.PreStepBtn);  // the next button is disabled
        f.CheckBox1->setFocus();
        // Return on the check box moves the focus on, here wrapping to Memo1, and leaves the box
        // unchecked.
        QTest::keyClick(f.CheckBox1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.Memo1);
        QVERIFY(!f.CheckBox1->isChecked());
        // Escape in the memo neither changes the step nor closes the window.
        QTest::keyClick(f.Memo1, Qt::Key_Escape);
        QCOMPARE(f.FStep, 1);
        QVERIFY(f.isVisible());
    }

    void limitsTheBoxesInBytes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Each CJK character takes two bytes in GBK. Ten characters fill Edit5's 20 bytes, so the
        // eleventh is refused.
        QTest::newRow("ten characters, no eleventh")
            << "Edit5" << Q("一二三四五六七八九十百") << Q("一二三四五六七八九十");
        QTest::newRow("six letters, no seventh") << "Edit6"
                                                 << "abcdefg"
                                                 << "abcdef";
        // 12345 uses five of Edit6's six bytes. The next character would need two, so it is
        // refused whole rather than split.
        QTest::newRow("half a character refused") << "Edit6" << Q("12345中") << "12345";
        // a plus fourteen characters is 1 + 28 = 29 bytes, and a fifteenth would make 31, which
        // exceeds the 30 bytes allowed in Edit2.
        QTest::newRow("thirty bytes") << "Edit2" << Q("a一二三四五六七八九十一二三四五")
                                      << Q("a一二三四五六七八九十一二三四");
        // The emoji has no GBK encoding, so it is dropped and the letters around it are kept.
        QTest::newRow("not in the code page") << "Edit4" << Q("a\U0001F600b") << "ab";
    }

    void limitsTheBoxesInBytes() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ToInformationPage();
        // Looks the box up by its object name, taken from the data row.
        auto* edit = Form().findChild<LabelledEdit*>(box);
        Type(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void limitsAPasteToWholeCharacters() {
        ToInformationPage();
        Type(Form().Edit5, Q("一二三四五六七八"));
        Form().Edit5->setCursorPosition(2);
        // Sixteen of Edit5's 20 bytes are used, leaving 4. Only the first two pasted characters
        // fit, and they are inserted at cursor position 2.
        Form().Edit5->insert(Q("甲乙丙"));  // 6 bytes into the 4 that are left
        QCOMPARE(Form().Edit5->text(), Q("一二甲乙三四五六七八"));
    }

    void keepsWhatAPasteCanWrite_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("character in the middle")
            << "Edit2" << Q("公司\U0001F600Ltd") << Q("公司Ltd");
        QTest::newRow("character first") << "Edit6" << Q("\U0001F6001") << "1";
        // Dropping the two emoji leaves 123456789, and Edit6's six-byte limit then cuts this to
        // 123456.
        QTest::newRow("several, then the byte limit")
            << "Edit6" << Q("1\U0001F6002\U0001F6803456789") << "123456";
        QTest::newRow("nothing writable") << "Edit5" << Q("\U0001F600\U0001F601") << "";
    }

    void keepsWhatAPasteCanWrite() {
        QFETCH(QString, box);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        ToInformationPage();
        auto* edit = Form().findChild<LabelledEdit*>(box);
        edit->setFocus();
        // The clipboard plus Ctrl+V takes the keyboard paste path rather than calling insert
        // directly.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), kept);
    }

    void appendsTheProductFolder_data() {
        QTest::addColumn<std::optional<std::string>>("answer");
        QTest::addColumn<std::string>("text");
        const std::string unchanged = "C:\\Program Files\\Korvane";
        // Each answer is what the folder dialog returns; an empty optional stands for Cancel.
        QTest::newRow("folder") << std::optional<std::string>("C:\\Apps")
                                << std::string("C:\\Apps\\Korvane");
        // A drive root already ends in a backslash, so no second backslash is added before the
        // appended name.
        QTest::newRow("drive root")
            << std::optional<std::string>("D:\\") << std::string("D:\\Korvane");
        // Choosing the product folder itself still appends the name once more.
        QTest::newRow("product folder itself")
            << std::optional<std::string>(unchanged) << unchanged + "\\Korvane";
        // 誠 ends in the byte of "\": still a name to append to with a backslash.
        QTest::newRow("trail byte 5C")
            << std::optional<std::string>("C:\\誠"_gbk) << "C:\\誠\\Korvane"_gbk;
        // Cancel leaves the box's text unchanged.
        QTest::newRow("cancel") << std::optional<std::string>() << unchanged;
    }

    void appendsTheProductFolder() {
        QFETCH(std::optional<std::string>, answer);
        QFETCH(std::string, text);
        TMainForm& f = Form();
        Click(f.Image1);
        Click(f.CheckBox1);
        Click(f.NextStepBtn);
        Type(f.DE1, "typed");  // the box takes no typing
        // The queued answer is taken by the next folder dialog that opens.
        window_->dialogs.folderAnswers.push_back(answer);
        Click(f.DE1->BrowseButton());
        QCOMPARE(f.DE1->Text(), text);
        // Text() holds the GBK bytes, while the widget shows the same path decoded to UTF-8.
        QCOMPARE(f.DE1->text(), QString::fromStdString(cp936::ToUtf8(text)));
        QCOMPARE(QApplication::focusWidget(), f.DE1);
        // The default folder does not exist in a fresh prefix: the browser starts at the root.
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{1});
        QCOMPARE(window_->dialogs.shown.front().text, std::string("\\"));
        QCOMPARE(f.DE1->InitialDir(), std::string("C:\\Program Files"));
    }

    void browsesFromAnExistingFolder() {
        TMainForm& f = Form();
        // Creating the host directory makes the chosen folder, with the name appended, exist, so
        // it can become the browser's next starting point.
        std::filesystem::create_directories(files::HostPath("C:\\Apps\\Korvane"));
        ToInformationPage();
        // One page back from step 3 lands on step 2, where DE1 is.
        Click(f.PreStepBtn);
        window_->dialogs.folderAnswers = {ChosenFolder("C:\\Apps"), std::nullopt};
        f.DE1->setFocus();
        // Alt+Down opens the folder browser from the keyboard, just as the browse button does.
        QTest::keyClick(f.DE1, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(f.DE1->Text(), std::string("C:\\Apps\\Korvane"));
        // Because the resulting folder exists, it also becomes the folder the next browse starts
        // from.
        QCOMPARE(f.DE1->InitialDir(), std::string("C:\\Apps\\Korvane"));
        // The second browse starts from that folder, and the queued empty answer cancels it
        // without changing the text.
        QTest::keyClick(f.DE1, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(window_->dialogs.shown.back().text, std::string("C:\\Apps\\Korvane"));
        QCOMPARE(f.DE1->Text(), std::string("C:\\Apps\\Korvane"));
    }

    void refusesAFolderAWindowsPathCannotHold() {
        TMainForm& f = Form();
        Click(f.Image1);
        Click(f.CheckBox1);
        Click(f.NextStepBtn);
        const std::string shown = "Z:\\tmp\\a?b";  // a host folder drive_c/../tmp/a\b, say
        window_->dialogs.folderAnswers.push_back(ChosenFolder(shown, false));
        Click(f.DE1->BrowseButton());
        // Two dialogs: the folder browser, then the message refusing the chosen name.
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{2});
        const auto& message = window_->dialogs.shown.back();
        QVERIFY(message.kind == Kind::Message);
        QCOMPARE(message.caption, ApplicationTitle());
        QCOMPARE(message.text,
                 "    文件夹“"_gbk + shown + "”的名称含有无法使用的字符，请另选文件夹！    "_gbk);
        // The refused folder leaves the text and the initial folder as they were, and the focus
        // returns to the box.
        QCOMPARE(f.DE1->Text(), std::string("C:\\Program Files\\Korvane"));
        QCOMPARE(QApplication::focusWidget(), f.DE1);
    }

    void asksBeforeLeaving_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void asksBeforeLeaving() {
        QFETCH(bool, yes);
        // The answer is queued before the click, so the exit button's question is answered at
        // once.
        window_->dialogs.yesNoAnswers.push_back(yes);
        Click(Form().ExitBtn);
        // The text is built from GBK pieces, with LF CR byte pairs and runs of spaces around them.
        const std::string expected =
            "\x0A\x0D        " + "你尚未完成安装过程! 你可以在以后完成该系统的安装。"_gbk +
            "\x0A\x0D\x0A\x0D        " + "你确定要退出安装吗? "_gbk + "\x0A\x0D";
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{1});
        QVERIFY(window_->dialogs.shown.front().kind == Kind::YesNo);
        QCOMPARE(window_->dialogs.shown.front().caption, "提示"_gbk);
        QCOMPARE(window_->dialogs.shown.front().text, expected);
        // The window closes only on Yes.
        QCOMPARE(Form().isVisible(), !yes);
    }

    void closesWithoutAskingAfterTheInstall() {
        TMainForm& f = Form();
        // After EnableCloseButton the exit button is relabelled and focused, and pressing it
        // closes the window without asking.
        f.EnableCloseButton();
        QCOMPARE(f.ExitBtn->text(), Q("关闭"));
        QCOMPARE(QApplication::focusWidget(), f.ExitBtn);
        QTest::keyClick(f.ExitBtn, Qt::Key_Return);
        QVERIFY(window_->dialogs.shown.empty());
        QVERIFY(!f.isVisible());
    }

    void showsTheInstallation() {
        TMainForm& f = Form();
        Click(f.Image1);
        f.ShowInstallPicture();
        // The installation picture changes Panel1 to 240 rows, the height of install.jpg.
        QCOMPARE(f.Panel1->height(), 240);
        QVERIFY(f.Image3->isVisible() && !f.Image2->isVisible());
        f.SetTips({"甲"_gbk, "", "丙"_gbk, "", ""});
        QCOMPARE(f.RxLabel1->Text(), Q("甲"));
        // Empty tips leave their labels at zero size, while non-empty ones get a width.
        QCOMPARE(f.RxLabel2->size(), QSize(0, 0));
        QVERIFY(f.RxLabel3->width() > 0);
        f.SetStatusCaption("安装完成！ "_gbk);
        QCOMPARE(f.InfoLabel->text(), Q("安装完成！ "));
        f.SetBusyCursor(true);
        QCOMPARE(f.cursor().shape(), Qt::WaitCursor);
        f.SetBusyCursor(false);
        QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
        f.ShowFinishPicture();
        QVERIFY(f.Image4->isVisible() && !f.Image3->isVisible());
        f.SetTimerEnabled(true);
        QVERIFY(f.Timer1->isActive());
        f.SetTimerEnabled(false);
        QVERIFY(!f.Timer1->isActive());
    }

    void paintsTheGaugeBeforeTheSetterReturns() {
        TMainForm& f = Form();
        Click(f.Image1);
        f.PC->ShowPage(f.TabSheet4);
        // Flushes the paints left over from showing the page, so that only paints caused by the
        // setter are counted.
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                // Returning false lets each paint through; the filter only counts.
                return false;
            }
        } counter;
        f.Gauge1->installEventFilter(&counter);
        const struct {
            int set, shown, paints;
        } steps[] = {{50, 50, 1}, {50, 50, 1}, {150, 100, 2}, {-3, 0, 3}, {-9, 0, 3}};
        for (const auto& step : steps) {
            // No event processing happens between the setter and the count, so any counted paint
            // happened inside the setter.
            f.SetGaugeProgress(step.set);
            QCOMPARE(f.GaugeProgress(), step.shown);
            QCOMPARE(counter.paints, step.paints);
        }
        f.SetGaugeProgress(37);
        const QImage gauge = f.Gauge1->grab().toImage();
        // At 37% of the 482-pixel gauge, about 178 pixels are filled: x 5 lies inside the blue
        // fill and x 470 in the white rest.
        QCOMPARE(gauge.pixel(5, 9), qRgb(0, 0, 255));
        QCOMPARE(gauge.pixel(470, 9), qRgb(255, 255, 255));
    }

    void reportsErrorsInTheErrorBox() {
        ReportErrors(window_->dialogs,
                     [] { throw core::SetupError("无法打开数据库 C:\\a.qdb"_gbk); });
        // A SetupError's text is shown with a period appended. Any other exception's what() text
        // is wrapped in a fixed sentence, in parentheses. Both appear as Error dialogs.
        ReportErrors(window_->dialogs, [] { throw std::runtime_error("Disk full."); });
        QCOMPARE(window_->dialogs.shown.size(), std::size_t{2});
        QVERIFY(window_->dialogs.shown[0].kind == Kind::Error);
        QCOMPARE(window_->dialogs.shown[0].caption, ApplicationTitle());
        QCOMPARE(window_->dialogs.shown[0].text, "无法打开数据库 C:\\a.qdb."_gbk);
        QCOMPARE(window_->dialogs.shown[1].text,
                 "安装程序遇到意外错误（Disk full.）。请重新运行安装程序."_gbk);
    }

    void decodesTheArtwork() {
        const struct {
            const char* name;
            QSize size;
        } pictures[] = {{"splash.jpg", {492, 288}},
                        {"header.jpg", {492, 51}},
                        {"install.jpg", {492, 240}},
                        {"finish.jpg", {492, 240}}};
        for (const auto& picture : pictures)
            QCOMPARE(LoadArtwork(QString::fromLatin1(picture.name)).size(), picture.size);
        // Bytes that do not decode as a JPEG are rejected with a SetupError.
        QVERIFY_THROWS_EXCEPTION(core::SetupError,
                                 DecodeJpeg(QByteArray("not a picture"), "x.jpg"));
    }
};

// Generates main, which creates the application object and runs every private slot. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
