#include "LocalTranscription/LocalModelFiles.h"

#include "LocalTranscription/LocalSpeechModel.h"
#include "Scripted.h"

#include <sys/stat.h>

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
    EXPECT_FALSE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    models.install(LocalSpeechModel::final);
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    EXPECT_FALSE(LocalModelFiles::verifyInstalled(LocalSpeechModel::live));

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
        EXPECT_FALSE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final)) << b.what;
        EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final)) << b.what;
    }
    models.write(tokens, good);
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    // The diarization models belong to what the batch transcriber needs.
    QFile::remove(models.path(LocalModelFiles::diarizerFolderName() + QStringLiteral("/embedding.onnx")));
    EXPECT_FALSE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
}

// The quick answer reads no model file: a file counts once its state was verified, in this
// process or, through the record in the models folder, in an earlier one.
TEST(LocalModelFiles, TheQuickAnswerComesFromRememberedStatesOnly) {
    ModelsFolder models;
    models.install(LocalSpeechModel::final);
    const int computedBefore = LocalModelFiles::checksumsComputed();
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    EXPECT_TRUE(LocalModelFiles::awaitsVerification(LocalSpeechModel::final));
    EXPECT_EQ(LocalModelFiles::checksumsComputed(), computedBefore);

    ASSERT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    const int files = LocalModelFiles::catalogue().final.size();
    EXPECT_EQ(LocalModelFiles::checksumsComputed(), computedBefore + files);
    EXPECT_FALSE(LocalModelFiles::awaitsVerification(LocalSpeechModel::final));
    const QString record = LocalModelFiles::directory() + QStringLiteral("/.checksums.json");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new start: known from the record, nothing read again.
    LocalModelFiles::forgetInMemory();
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    EXPECT_EQ(LocalModelFiles::checksumsComputed(), computedBefore + files);

    // A file written anew (same bytes, new state) must be read again before it counts.
    const QString tokens = LocalModelFiles::finalFolderName() + QStringLiteral("/tokens.txt");
    models.write(tokens, models.content(tokens));
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::final));
    EXPECT_EQ(LocalModelFiles::checksumsComputed(), computedBefore + files + 1);

    // A record that names another checksum for a file's state is no proof.
    LocalModelFiles::forgetInMemory();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    const QByteArray pinned = LocalModelFiles::catalogue().final[3].sha256;
    ASSERT_TRUE(text.contains(pinned));
    QByteArray forged = text;
    forged.replace(pinned, QByteArray(64, 'a'));
    testsupport::writeFile(record, forged);
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::final));
}

TEST(LocalModelFiles, LiveItemsMustBeCompleteOtherItemsDoNotCount) {
    ModelsFolder models;
    models.install(LocalSpeechModel::live);
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::live));
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    models.write(LocalModelFiles::liveFolderName() + QStringLiteral("/cache/x.partial"), "x");
    EXPECT_TRUE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    const QString joiner =
        models.path(LocalModelFiles::liveFolderName() + QStringLiteral("/joiner.int8.onnx"));
    QFile::remove(joiner);
    QDir().mkpath(joiner);
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
    EXPECT_FALSE(LocalModelFiles::verifyInstalled(LocalSpeechModel::live));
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
    EXPECT_TRUE(LocalModelFiles::verifyInstalled(LocalSpeechModel::live));
    EXPECT_TRUE(QFileInfo(LocalModelFiles::directory()).isDir());
}

TEST(LocalModelFiles, AFileWithoutPinnedSizeAndChecksumNeverCounts) {
    ModelsFolder models;
    models.write(QStringLiteral("parakeet-ultra/tokens.txt"), "x");
    const ModelFile unpinned{QStringLiteral("parakeet-ultra/tokens.txt"), QUrl(), 0, {}};
    EXPECT_FALSE(LocalModelFiles::verify(unpinned));
    EXPECT_FALSE(LocalModelFiles::isVerified(unpinned));
}

// The compiled-in download table against the values published with the models (per-file
// addresses at fixed commits, byte counts and SHA-256), copied here as they were given.
TEST(LocalModelFiles, TheReleaseTableHoldsThePublishedFiles) {
    const QString p = QStringLiteral(
        "https://huggingface.co/csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8/resolve/"
        "2bda32ec70b097a55adaa07d9a7173915b43cc78/");
    const QString s = QStringLiteral(
        "https://huggingface.co/csukuangfj/sherpa-onnx-pyannote-segmentation-3-0/resolve/"
        "9403a6902bb58e3d5ae8c7e77c3422de279db2e0/");
    const QString n = QStringLiteral(
        "https://huggingface.co/csukuangfj2/sherpa-onnx-nemotron-3.5-asr-streaming-0.6b-560ms-int8-2026-06-11/"
        "resolve/ab43d895f5985b1bbab8b6eac8607fcdc05343f3/");
    const QString r = QStringLiteral("https://github.com/k2-fsa/sherpa-onnx/releases/download/");
    struct Row {
        QString url;
        qint64 bytes;
        const char* sha256;
        QString path; // where it lies below the models folder
    };
    const Row published[] = {
        {p + "encoder.int8.onnx", 652184281, "acfc2b4456377e15d04f0243af540b7fe7c992f8d898d751cf134c3a55fd2247",
         "parakeet-ultra/encoder.int8.onnx"},
        {p + "decoder.int8.onnx", 11845275, "179e50c43d1a9de79c8a24149a2f9bac6eb5981823f2a2ed88d655b24248db4e",
         "parakeet-ultra/decoder.int8.onnx"},
        {p + "joiner.int8.onnx", 6355277, "3164c13fc2821009440d20fcb5fdc78bff28b4db2f8d0f0b329101719c0948b3",
         "parakeet-ultra/joiner.int8.onnx"},
        {p + "tokens.txt", 93939, "d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d",
         "parakeet-ultra/tokens.txt"},
        {s + "model.onnx", 5992913, "220ad67ca923bef2fa91f2390c786097bf305bceb5e261d4af67b38e938e1079",
         "diarizer/segmentation.onnx"},
        {r + "speaker-recongition-models/wespeaker_en_voxceleb_resnet34.onnx", 26534365,
         "5ef208a9da1453335308a6b6f4e6dfbd7e183a38b604de0a57664f45d257fe94", "diarizer/embedding.onnx"},
        {n + "encoder.int8.onnx", 657601403, "012e9321373af99021415e0b0eb3ec827b4be3153be6f30d9b448fe65e896e68",
         "nemotron-live/encoder.int8.onnx"},
        {n + "decoder.int8.onnx", 14978075, "19f9c98fc6d0a2c33a65a43b36fdb2e914c26c0aa9764be3aebc502a1e982fb0",
         "nemotron-live/decoder.int8.onnx"},
        {n + "joiner.int8.onnx", 9504438, "4101c7c679a0bc30483794b27a059e34e79232aa2068d78d51231a22c8b0d7ce",
         "nemotron-live/joiner.int8.onnx"},
        {n + "tokens.txt", 131440, "729cc103155bafa785f9cd45746cd41cabe97eab7182fc04d594129587958f8a",
         "nemotron-live/tokens.txt"},
    };
    const ModelCatalogue table = LocalModelFiles::releaseCatalogue();
    QList<ModelFile> all = table.final + table.live;
    ASSERT_EQ(all.size(), std::size(published));
    for (std::size_t i = 0; i < std::size(published); ++i) {
        const Row& row = published[i];
        const ModelFile& f = all[static_cast<qsizetype>(i)];
        EXPECT_EQ(f.url, QUrl(row.url)) << i;
        EXPECT_EQ(f.size, row.bytes) << i;
        EXPECT_EQ(f.sha256, QByteArray(row.sha256)) << i;
        EXPECT_EQ(f.path, row.path) << i;
    }
    // The live model's required items are exactly its files.
    for (const QString& name : LocalModelFiles::liveFiles())
        EXPECT_TRUE(std::any_of(table.live.begin(), table.live.end(), [&](const ModelFile& f) {
            return f.path == LocalModelFiles::liveFolderName() + QLatin1Char('/') + name;
        })) << name.toStdString();
    EXPECT_EQ(LocalModelFiles::liveFiles().size(), table.live.size());
}
