/*
 * Tests the file manager mounted over a game folder and a per-user save folder. Paths starting
 * with "assets/" read from the game folder or its data.pck archive, paths starting with "save" map
 * into the save folder, and other prefixes such as "data/" are served by no provider. Reads,
 * writes, deletes and folder operations are checked for where they land, what they return and
 * which single log line they leave. That includes refusing paths that climb out of their folder
 * and save names that are empty or add folder levels. Streams must give the same sequential reads
 * from a file and from memory, and the file log sink must write into the save folder without
 * feeding its own failures back into itself.
 */
#include "engine/fs/qV_FileLog.h"
#include "fs/ArchiveMakers.h"
#include "fs/FsTestFolder.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace fs = std::filesystem;

TEST_F(FsTest, MountsArchiveOnlyWhenPresentAndArchiveBeatsLooseFiles) {
    WriteAsset("assets/x.txt", "loose");
    WriteAsset("assets/only-loose.txt", "just here");
    // Without an archive two read providers are mounted. Adding data.pck makes three, so each
    // mount looks for the archive again.
    EXPECT_EQ(Mount()->ReadProviders().size(), 2u);

    ASSERT_TRUE(MakeArchiveWithPackTool(gameFolder / "assets/data.pck", {{"assets/x.txt", "packed"}}));
    auto fm = Mount();
    EXPECT_EQ(fm->ReadProviders().size(), 3u);
    std::vector<uint8_t> bytes;
    // The archive entry is read instead of the loose file at the same path, while a path only the
    // loose folder has still falls through to it. ReadFile returns 0 on success.
    ASSERT_EQ(fm->ReadFile("assets/x.txt", bytes), 0);
    EXPECT_EQ(AsText(bytes), "packed");
    ASSERT_EQ(fm->ReadFile("assets/only-loose.txt", bytes), 0);
    EXPECT_EQ(AsText(bytes), "just here");
}

TEST_F(FsTest, PathMappingOfEachProvider) {
    auto fm = Mount();
    const std::string game = gameFolder.string(), save = saveFolder.string();
    const struct {
        const char* path;
        std::string native; // empty: served by no provider
    } cases[] = {
        {"assets/config.json", game + "/assets/config.json"},
        {"assets\\img\\a.png", game + "/assets/img/a.png"},
        {"save/profile.dat", save + "/profile.dat"},
        {"saves/x/y", ""},                   // five characters cut leave "/x/y": absolute, refused
        {"savegame.dat", save + "/ame.dat"}, // five characters are cut, whatever they are
        {"save", save + "/"},
        {"data/x.txt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string native;
        // ResolvePath returns 1 for an unserved path and leaves native empty, which the empty
        // expected string stands for. Backslashes come out as forward slashes, and the save prefix
        // is followed by a slash even when nothing is left after it.
        EXPECT_EQ(fm->ResolvePath(c.path, native), c.native.empty() ? 1 : 0) << c.path;
        EXPECT_EQ(native, c.native) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(saveFolder)) << "first resolution creates the save folder";
}

TEST_F(FsTest, WritesAppendAndReadBackFromTheSaveFolder) {
    auto fm = Mount();
    // WriteFile appends rather than truncates: 3 bytes and then 2 bytes leave the five bytes
    // abcde, which ReadFile then returns through the save provider.
    ASSERT_TRUE(fm->WriteFile("save/profile.dat", "abc", 3));
    ASSERT_TRUE(fm->WriteFile("save/profile.dat", "de", 2));
    EXPECT_EQ(ReadWholeFile(saveFolder / "profile.dat"), "abcde");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(fm->ReadFile("save/profile.dat", bytes), 0);
    EXPECT_EQ(AsText(bytes), "abcde");
    EXPECT_TRUE(fm->Exists("save/profile.dat"));

    // Writes never go to the assets folder.
    LogCapture log;
    // The assets prefix maps to no writable folder, so the write fails with one error line and
    // nothing is created in the game folder.
    EXPECT_FALSE(fm->WriteFile("assets/new.txt", "x", 1));
    EXPECT_TRUE(log.Contains("Error while saving data to file assets/new.txt."));
    EXPECT_FALSE(fs::exists(gameFolder / "assets/new.txt"));
}

TEST_F(FsTest, EmptySaveNameRefusesWritesSilentlyAndServesNoSaveFolder) {
    for (const auto& [publisher, game] : {std::pair{"Pub", ""}, std::pair{"", "Game"}, std::pair{"", ""}}) {
        // victim.txt is placed directly in the data folder before each mount, so each round checks
        // that it survives.
        temp.Write("xdg/victim.txt", "other program's data");
        auto fm = Mount(publisher, game);
        LogCapture log;
        EXPECT_FALSE(fm->WriteFile("save/x.txt", "abc", 3));
        // The refused write leaves no log line at all, unlike the refused assets write in the test
        // above.
        EXPECT_TRUE(log.Lines().empty());
        // Deleting through a nameless save folder must not reach the data folder.
        EXPECT_FALSE(fm->DeleteFile("save/../victim.txt"));
        EXPECT_FALSE(fm->DeleteFolder("save/"));
        EXPECT_TRUE(fs::exists(temp.Path() / "xdg/victim.txt"));
        EXPECT_FALSE(fs::exists(temp.Path() / "xdg/x.txt"));
    }
}

TEST_F(FsTest, SaveNamesThatWouldAddFolderLevelsAreNotServed) {
    for (const char* bad : {"..", ".", "a/b"}) {
        auto fm = Mount(bad, "Game");
        std::string native;
        // Each of these publisher names would step up a folder level, stay at the same level or
        // nest one, so ResolvePath serves no save path and writes fail.
        EXPECT_EQ(fm->ResolvePath("save/x", native), 1) << bad;
        EXPECT_FALSE(fm->WriteFile("save/x", "1", 1)) << bad;
    }
}

TEST_F(FsTest, PathsClimbingOutOfTheirFolderAreRefused) {
    temp.Write("secret.txt", "secret");
    temp.Write("xdg/Pub/secret.txt", "secret");
    WriteAsset("assets/ok.txt", "ok");
    auto fm = Mount();
    // Each path is tried with all five operations. Backslash and doubled-slash forms are refused
    // like plain ones, and so is a ".." that would end back inside assets. Every refusal logs a
    // line saying the path leaves its folder.
    for (const char* path : {"assets/../../secret.txt", "assets\\..\\..\\secret.txt", "save/../secret.txt",
                             "save/sub/../../../../secret.txt", "save//etc/passwd", "assets/a/../ok.txt"}) {
        LogCapture log;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(fm->Exists(path)) << path;
        EXPECT_EQ(fm->ReadFile(path, bytes), 1) << path;
        EXPECT_FALSE(fm->WriteFile(path, "x", 1)) << path;
        EXPECT_FALSE(fm->DeleteFile(path)) << path;
        EXPECT_FALSE(fm->DeleteFolder(path)) << path;
        EXPECT_TRUE(log.Contains("leaves its folder")) << path;
    }
    // The files beside and above the save folder are intact, and no write landed one level above
    // the publisher folder.
    EXPECT_EQ(ReadWholeFile(temp.Path() / "secret.txt"), "secret");
    EXPECT_EQ(ReadWholeFile(temp.Path() / "xdg/Pub/secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(temp.Path() / "xdg/secret.txt"));
}

TEST_F(FsTest, MissingAndEmptyFilesReadAsNotFoundUnlessQuiet) {
    WriteAsset("assets/empty.txt", "");
    auto fm = Mount();
    // The bytes are filled beforehand to show that a failed read clears the output rather than
    // leaving old content.
    std::vector<uint8_t> bytes{1, 2};
    // An empty file, a missing one, a folder and an unserved prefix all read as not found, each
    // with exactly one log line naming the path.
    for (const char* path : {"assets/empty.txt", "assets/missing.txt", "assets", "data/x.txt"}) {
        LogCapture log;
        EXPECT_EQ(fm->ReadFile(path, bytes), 1) << path;
        EXPECT_TRUE(bytes.empty());
        EXPECT_THAT(log.Lines(), testing::ElementsAre("Error: file not found " + std::string(path) + "."));
    }
    // Exists still answers true for the empty file, so only ReadFile treats zero length as not
    // found.
    EXPECT_TRUE(fm->Exists("assets/empty.txt"));
    // SetQuiet drops the not-found line but keeps the failing return code.
    fm->SetQuiet(true);
    LogCapture log;
    EXPECT_EQ(fm->ReadFile("assets/missing.txt", bytes), 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FsTest, FoldersAreCreatedAndDeletedInsideTheSaveFolder) {
    auto fm = Mount();
    // CreateFolder makes every missing level of the path in one call.
    EXPECT_TRUE(fm->CreateFolder("save/levels/deep"));
    ASSERT_TRUE(fm->WriteFile("save/levels/deep/a.bin", "1", 1));
    ASSERT_TRUE(fm->WriteFile("save/levels/b.bin", "2", 1));
    EXPECT_TRUE(fs::is_directory(saveFolder / "levels/deep"));
    // DeleteFolder removes the tree with its files and subfolders but leaves the save folder
    // itself.
    EXPECT_TRUE(fm->DeleteFolder("save/levels"));
    EXPECT_FALSE(fs::exists(saveFolder / "levels"));
    EXPECT_TRUE(fs::exists(saveFolder));

    ASSERT_TRUE(fm->WriteFile("save/c.bin", "3", 1));
    EXPECT_TRUE(fm->DeleteFile("save/c.bin"));
    EXPECT_FALSE(fs::exists(saveFolder / "c.bin"));
    EXPECT_TRUE(fm->DeleteFile("save/never-written.bin")) << "served paths answer true";
    // Paths under assets are not writable, so deleting or creating there fails.
    EXPECT_FALSE(fm->DeleteFile("assets/x"));
    EXPECT_FALSE(fm->CreateFolder("assets/x"));
}

TEST_F(FsTest, FreeSpaceIsAskedOfTheSaveFolderOnly) {
    auto fm = Mount();
    // Free space is asked for a save path whose folders do not exist yet and still answers true,
    // while an assets path answers false.
    EXPECT_TRUE(fm->HasFreeSpace("save/not-yet/there.dat", 1));
    EXPECT_FALSE(fm->HasFreeSpace("assets/x", 1));
}

// The same reads give the same answers from a file and from memory.
void ExpectSequentialReads(qV_InStreamInterface& stream) {
    std::vector<uint8_t> chunk;
    // A chunk of 4 returns the first four bytes and moves the position to 4.
    EXPECT_TRUE(stream.ReadChunk(4, chunk));
    EXPECT_EQ(AsText(chunk), "0123");
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_FALSE(stream.IsEOF());
    EXPECT_TRUE(stream.Seek(8));
    EXPECT_EQ(stream.Sync(), 0);
    // Asking past the end returns the two bytes left and true, then flags the end. The next read
    // returns false with an empty chunk.
    EXPECT_TRUE(stream.ReadChunk(10, chunk));
    EXPECT_EQ(AsText(chunk), "89");
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_FALSE(stream.ReadChunk(4, chunk));
    EXPECT_TRUE(chunk.empty());
    EXPECT_TRUE(stream.Seek(1));
    EXPECT_FALSE(stream.IsEOF()) << "seeking clears the end";
    char byte = 0;
    // Read returns the count of bytes it copied into the caller's buffer, 1 here.
    EXPECT_EQ(stream.Read(1, &byte), 1u);
    EXPECT_EQ(byte, '1');
}

TEST_F(FsTest, StreamsReadLooseFilesSequentially) {
    WriteAsset("assets/music.ogg", "0123456789");
    auto fm = Mount();
    std::shared_ptr<qV_InStreamInterface> stream;
    ASSERT_EQ(fm->OpenStream("assets/music.ogg", stream), 0);
    ASSERT_TRUE(stream);
    // The file stream reports size 0 while the memory stream over the same ten bytes reports 10,
    // yet both read the same way.
    EXPECT_EQ(stream->GetSize(), 0u);
    ExpectSequentialReads(*stream);

    const std::string digits = "0123456789";
    qV_InMemoryStream memory({digits.begin(), digits.end()});
    EXPECT_EQ(memory.GetSize(), 10u);
    ExpectSequentialReads(memory);
    // Seeking the memory stream past its 10 bytes fails.
    EXPECT_FALSE(memory.Seek(11));

    // A missing file makes OpenStream return 1 and reset the pointer that still held the earlier
    // stream.
    EXPECT_EQ(fm->OpenStream("assets/none.ogg", stream), 1);
    EXPECT_FALSE(stream);
    qV_FilePtr handle;
    EXPECT_EQ(fm->OpenFile("assets/music.ogg", handle), 0);
    EXPECT_TRUE(handle);
}

TEST_F(FsTest, LogLinesGoToTheLogFileInTheSaveFolder) {
    auto fm = Mount();
    ASSERT_TRUE(fm->WriteFile("save/logfile.txt", "old run\n", 8));
    // DeleteLogFile removes the save/logfile.txt left by an earlier run.
    EXPECT_TRUE(DeleteLogFile(*fm));
    EXPECT_FALSE(fs::exists(saveFolder / "logfile.txt"));

    // InstallFileLogSink returns the sink it replaced so the test can put it back, and each logged
    // line is appended with a newline.
    qV_LogSink previous = InstallFileLogSink(*fm);
    Log("first %d", 1);
    Log("Error: second");
    // With the game name emptied the save folder is no longer served, so the next line is dropped
    // rather than written elsewhere.
    fm->SetSaveNames("Pub", ""); // the screen saver's empty game name: no log file
    Log("not written");
    SetLogSink(std::move(previous));
    EXPECT_EQ(ReadWholeFile(saveFolder / "logfile.txt"), "first 1\nError: second\n");
}

TEST_F(FsTest, AFailingLogWriteDoesNotRecurse) {
    auto fm = Mount();
    fs::create_directories(saveFolder / "logfile.txt"); // a folder where the file should be
    qV_LogSink previous = InstallFileLogSink(*fm);
    // Taking out the file sink and wrapping it records each line on its way in, including the
    // failed write's own error line.
    qV_LogSink fileSink = SetLogSink(nullptr);
    std::vector<std::string> lines;
    SetLogSink([&](std::string_view line) {
        lines.emplace_back(line);
        fileSink(line);
    });
    Log("cannot be written");
    SetLogSink(std::move(previous));
    // Exactly two lines reach the sink: the line itself and one error for the failed write, with
    // no further error for failing to log that error.
    EXPECT_THAT(lines, testing::ElementsAre("cannot be written\n",
                                            "Error while saving data to file save/logfile.txt.\n"));
}
