#include "LocalTranscription/LocalModelFiles.h"

#include "LocalTranscription/LocalSpeechModel.h"
#include "Scripted.h"

using namespace localtranscription;
using scripted::ModelsFolder;

TEST(LocalSpeechModel, ValuesAndError) {
    EXPECT_EQ(rawValue(LocalSpeechModel::live), QStringLiteral("live"));
    EXPECT_EQ(localSpeechModel(QStringLiteral("final")), LocalSpeechModel::final);
    EXPECT_EQ(localSpeechModel(QStringLiteral("Final")), std::nullopt);
    EXPECT_EQ(downloadBytes(LocalSpeechModel::live), 1'150'000'000);
    EXPECT_EQ(downloadBytes(LocalFinalVariant::redux), 220'000'000);
    EXPECT_EQ(LocalSpeechError::notInstalled(LocalSpeechModel::final).description(),
              QStringLiteral("Parakeet Ultra 0.6B is not installed"));
    EXPECT_EQ(LocalSpeechError::notInstalled(LocalSpeechModel::live).description(),
              QStringLiteral("Nemotron Unified ASR 0.6B is not installed"));
}

TEST(LocalModelFiles, DirectoryFollowsTheDataLocationAndIsNotCreatedByReading) {
    ModelsFolder models;
    EXPECT_EQ(LocalModelFiles::directory(), models.root() + QStringLiteral("/kelto/Models"));
    EXPECT_FALSE(QFileInfo::exists(LocalModelFiles::directory()));
    LocalModelFiles::prepareDirectory();
    LocalModelFiles::prepareDirectory();
    EXPECT_TRUE(QFileInfo(LocalModelFiles::directory()).isDir());
}

TEST(LocalModelFiles, CompletenessOfAFileOrFolder) {
    testsupport::TempDir dir;
    const auto at = [&](const QString& name) { return dir.file(name); };
    testsupport::writeFile(at(QStringLiteral("empty-file")), QByteArray());
    QDir().mkpath(at(QStringLiteral("empty-folder")));
    QDir().mkpath(at(QStringLiteral("deep/a/b")));
    testsupport::writeFile(at(QStringLiteral("deep/a/b/weights.bin.partial")));
    testsupport::writeFile(at(QStringLiteral("deep/ok.bin")));
    QDir().mkpath(at(QStringLiteral("full/x")));
    testsupport::writeFile(at(QStringLiteral("full/x/.hidden")));
    struct Case {
        const char* name;
        bool complete;
    } cases[] = {
        {"missing", false}, {"empty-file", true}, {"empty-folder", false}, {"deep", false}, {"full", true}};
    for (const Case& c : cases)
        EXPECT_EQ(LocalModelFiles::isComplete(at(QLatin1String(c.name))), c.complete) << c.name;
}

TEST(LocalModelFiles, InstalledOnlyWithEveryFileAtItsPinnedSizeAndChecksum) {
    ModelsFolder models;
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    models.install(LocalSpeechModel::final);
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::live));

    const QString tokens = LocalModelFiles::finalFolderName() + QStringLiteral("/tokens.txt");
    const QByteArray good = models.content(tokens);
    QByteArray flipped = good;
    flipped[0] = flipped[0] ^ 1;
    const struct {
        const char* what;
        QByteArray bytes;
    } broken[] = {{"zero bytes", QByteArray()},
                  {"truncated", good.left(good.size() - 1)},
                  {"same size, other bytes", flipped}};
    for (const auto& b : broken) {
        models.write(tokens, b.bytes);
        EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final)) << b.what;
    }
    models.write(tokens, good);
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    // The diarization models belong to what the batch transcriber needs.
    QFile::remove(models.path(LocalModelFiles::diarizerFolderName() + QStringLiteral("/embedding.onnx")));
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
}

TEST(LocalModelFiles, LiveItemsMustBeCompleteOtherItemsDoNotCount) {
    ModelsFolder models;
    models.install(LocalSpeechModel::live);
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    models.write(LocalModelFiles::liveFolderName() + QStringLiteral("/cache/x.partial"), "x");
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    const QString joiner = models.path(LocalModelFiles::liveFolderName() + QStringLiteral("/joiner.onnx"));
    QFile::remove(joiner);
    QDir().mkpath(joiner);
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
}

TEST(LocalModelFiles, RemoveDeletesOnlyTheModelsFolder) {
    ModelsFolder models;
    EXPECT_NO_THROW(LocalModelFiles::remove(LocalSpeechModel::final)); // nothing there
    models.install(LocalSpeechModel::final);
    models.install(LocalSpeechModel::live);
    LocalModelFiles::remove(LocalSpeechModel::final);
    EXPECT_FALSE(QFileInfo::exists(models.path(LocalModelFiles::finalFolderName())));
    EXPECT_TRUE(QFileInfo::exists(
        models.path(LocalModelFiles::diarizerFolderName() + QStringLiteral("/segmentation.onnx"))));
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    EXPECT_TRUE(QFileInfo(LocalModelFiles::directory()).isDir());
}

TEST(LocalModelFiles, ReleaseTableRefusesWhatIsNotPinned) {
    // Without a pinned size and checksum a file never counts, whatever lies on disk.
    const ModelFile unpinned{QStringLiteral("parakeet-ultra/tokens.txt"), QUrl(), 0, {}};
    EXPECT_FALSE(LocalModelFiles::isVerified(unpinned));
    EXPECT_EQ(LocalModelFiles::releaseCatalogue().final.size(), 6);
    EXPECT_EQ(LocalModelFiles::releaseCatalogue().live.size(), 4);
}
