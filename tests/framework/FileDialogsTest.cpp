/*
 * Drives the framework's file dialogs and message box as real Qt windows, with no user present.
 * ShowModal and MsgBox block until the window closes, so a test calls WhenDialogOpens first; its
 * timer fires inside the dialog's event loop, hands the window to the test's answer, and the
 * answer closes it. What the answer saw is kept in locals and compared once the blocking call has
 * returned. A responder or a sink takes the place of the window, and is removed again within the
 * same test.
 */
#include "framework/controls/FileDialogs.h"

#include "framework/files/FolderItem.h"
#include "framework/controls/MessageBox.h"
#include "tests/common/TempFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Answers the next modal dialog from the event loop that the dialog runs.
void WhenDialogOpens(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  // Both captures are copies, because WhenDialogOpens returns before the first tick.
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped before answering, so that one timer answers one dialog and cannot fire again for
      // the next.
      poll->stop();
      // Deleted later, not now: this code runs inside the timer's own signal.
      poll->deleteLater();
      answer(w);
    }
  });
  poll->start(10);
}

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(root_ + "/notes.txt") << "n";
    std::ofstream(root_ + "/other.log") << "o";
    fs::create_directory(root_ + "/sub");
  }
  // Must stay declared before root_, which is initialised from it.
  const veltanetest::TempFolder folder_{"fd", veltanetest::TempFolder::Place::Home};
  const std::string root_ = folder_.String();
};

TEST_F(FileDialogsTest, OpenDialogShowsTheSettingsAndReturnsTheChoice) {
  fw::OpenFileDialog dlg;
  dlg.Title = "Pick one";
  dlg.PromptText = "Choose a text file";
  dlg.ActionButtonCaption = "Choose";
  dlg.InitialFolder = fw::New<fw::FolderItem>(root_);
  dlg.Filter = {"txt"};
  std::string seenTitle, seenDir, seenPrompt;
  QStringList seenFilters;
  WhenDialogOpens([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    seenTitle = fd->windowTitle().toStdString();
    seenDir = fd->directory().absolutePath().toStdString();
    seenFilters = fd->nameFilters();
    // Found by object name; if the label is missing, seenPrompt stays empty and the comparison
    // below fails.
    if (auto* label = fd->findChild<QLabel*>("PromptText")) seenPrompt = label->text().toStdString();
    fd->selectFile(QString::fromStdString(root_ + "/notes.txt"));
    // QFileDialog declares accept() protected, so the call goes through QDialog, where it is
    // public; being virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(fd)->accept();
  });
  fw::Ref<fw::FolderItem> chosen = dlg.ShowModal();
  ASSERT_FALSE(chosen.IsNil());
  EXPECT_EQ(chosen->NativePath(), root_ + "/notes.txt");
  ASSERT_EQ(dlg.Items().size(), 1u);
  EXPECT_EQ(seenTitle, "Pick one");
  EXPECT_EQ(seenDir, root_);
  EXPECT_EQ(seenPrompt, "Choose a text file");
  ASSERT_FALSE(seenFilters.isEmpty());
  // The filter was given as the bare extension txt and must reach Qt as the pattern *.txt,
  // whatever label surrounds it.
  EXPECT_TRUE(seenFilters.first().contains("*.txt"));
}

TEST_F(FileDialogsTest, CancelledDialogsGiveNothing) {
  fw::OpenFileDialog open;
  WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_TRUE(open.ShowModal().IsNil());
  EXPECT_TRUE(open.Items().empty());

  fw::SaveFileDialog save;
  WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_TRUE(save.ShowModal().IsNil());
}

TEST_F(FileDialogsTest, SaveDialogProposesTheNameAndReturnsANewFile) {
  fw::SaveFileDialog dlg;
  dlg.InitialFolder = fw::New<fw::FolderItem>(root_);
  dlg.SuggestedFileName = "report.txt";
  std::string proposed;
  WhenDialogOpens([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
    // The answer selects nothing itself, so what is selected here comes from SuggestedFileName and
    // InitialFolder.
    if (!fd->selectedFiles().isEmpty()) proposed = fd->selectedFiles().first().toStdString();
    static_cast<QDialog*>(fd)->accept();
  });
  fw::Ref<fw::FolderItem> chosen = dlg.ShowModal();
  ASSERT_FALSE(chosen.IsNil());
  EXPECT_EQ(chosen->NativePath(), root_ + "/report.txt");
  // Choosing a name must not create the file.
  EXPECT_FALSE(chosen->Exists());
  EXPECT_EQ(proposed, root_ + "/report.txt");
}

TEST_F(FileDialogsTest, SelectFolderDialogReturnsAFolder) {
  fw::SelectFolderDialog dlg;
  dlg.InitialFolder = fw::New<fw::FolderItem>(root_);
  WhenDialogOpens([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(fd->fileMode(), QFileDialog::Directory);
    fd->selectFile(QString::fromStdString(root_ + "/sub"));
    static_cast<QDialog*>(fd)->accept();
  });
  fw::Ref<fw::FolderItem> chosen = dlg.ShowModal();
  ASSERT_FALSE(chosen.IsNil());
  EXPECT_EQ(chosen->NativePath(), root_ + "/sub");
}

TEST_F(FileDialogsTest, AResponderAnswersInsteadOfTheScreen) {
  fw::FileDialog::Kinds kind{};
  fw::SetFileDialogResponder([&](const fw::FileDialog& d) {
    kind = d.Kind();
    return std::vector<fw::Ref<fw::FolderItem>>{fw::New<fw::FolderItem>(root_ + "/other.log")};
  });
  fw::OpenFileDialog dlg;
  fw::Ref<fw::FolderItem> chosen = dlg.ShowModal();
  // Removed before the assertions: the responder refers to locals of this test, and a failing
  // ASSERT would return with it still installed.
  fw::SetFileDialogResponder(nullptr);
  EXPECT_EQ(kind, fw::FileDialog::Kinds::Open);
  ASSERT_FALSE(chosen.IsNil());
  EXPECT_EQ(chosen->Name(), "other.log");
}

TEST(MsgBox, ShowsTheTextWithOneButton) {
  std::string text;
  // No real count is -1, so an answer that never ran shows up in the check.
  int buttons = -1;
  WhenDialogOpens([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text().toStdString();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  fw::MsgBox("Disk full.\n\nTry again.");
  EXPECT_EQ(text, "Disk full.\n\nTry again.");
  EXPECT_EQ(buttons, 1);

  std::string sunk;
  // The text arrives as a view, so it is copied into a string that outlasts the call.
  fw::SetMessageBoxSink([&](std::string_view t) { sunk = t; });
  fw::MsgBox("quiet");
  fw::SetMessageBoxSink(nullptr);
  EXPECT_EQ(sunk, "quiet");
}

}  // namespace
