#include "Support/ProgramModule.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The libraries only the modules need (FFmpeg, the PDF and OCR readers, Evolution's calendars):
// they and everything they bring in cost every start its loading and symbol lookups.
const char* const moduleOnly[] = {"libavformat", "libavcodec", "libtesseract", "liblept", "libpoppler",
                                  "libecal", "libedataserver", "libical"};

QString ldd(const QString& file) {
    QProcess process;
    process.start(QStringLiteral("ldd"), {file});
    if (!process.waitForFinished(20'000) || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The loader's own list (ldd) is of everything a start maps, also what linked libraries need.
TEST(ProgramModules, NeitherTheProgramNorWhatItLinksNeedsTheModulesLibraries) {
    for (const QString& program : {QStringLiteral(VESKARA_PROGRAM), QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))}) {
        const QString listed = ldd(program);
        ASSERT_TRUE(listed.contains(QLatin1String("libQt6Core"))) << program.toStdString() << listed.toStdString();
        for (const char* library : moduleOnly)
            EXPECT_FALSE(listed.contains(QLatin1String(library))) << program.toStdString() << " loads " << library;
    }
}

// Each module lies where a program of the build finds it and finds every library it needs.
TEST(ProgramModules, EachModuleIsFoundAndResolves) {
    const QStringList folders = support::ProgramModule::folders();
    ASSERT_EQ(folders.size(), 2) << "a program of the build also looks into the build";
    struct Case {
        const char* module;
        const char* entry;
        const char* brings;
    };
    const Case cases[] = {{"veskara-media", "veskara_media_decoder", "libavcodec"},
                          {"veskara-documents", "veskara_document_libraries", "libtesseract"},
                          {"veskara-desktop-calendars", "veskara_evolution_calendars", "libecal"}};
    for (const Case& c : cases) {
        const QString file = folders.last() + QStringLiteral("/lib%1.so").arg(QLatin1String(c.module));
        const QString listed = ldd(file);
        EXPECT_TRUE(listed.contains(QLatin1String(c.brings))) << file.toStdString() << listed.toStdString();
        EXPECT_FALSE(listed.contains(QLatin1String("not found"))) << listed.toStdString();
        const support::ProgramModule::Opened opened = support::ProgramModule::open(c.module, c.entry);
        EXPECT_NE(opened.entry, nullptr) << opened.problem.toStdString();
    }
}

TEST(ProgramModules, AMissingModuleOrEntryIsNamedInGerman) {
    const support::ProgramModule::Opened missing = support::ProgramModule::open("veskara-nirgends", "eintritt");
    EXPECT_EQ(missing.entry, nullptr);
    EXPECT_TRUE(missing.problem.startsWith(QStringLiteral("Der Programmteil „libveskara-nirgends.so“ fehlt (gesucht in ")))
        << missing.problem.toStdString();
    EXPECT_TRUE(missing.problem.endsWith(QStringLiteral("Installiere veskara erneut."))) << missing.problem.toStdString();

    const support::ProgramModule::Opened foreign = support::ProgramModule::open("veskara-media", "veskara_nothing");
    EXPECT_EQ(foreign.entry, nullptr);
    EXPECT_TRUE(foreign.problem.contains(QStringLiteral("gehört zu einer anderen Version"))) << foreign.problem.toStdString();
    EXPECT_NE(support::ProgramModule::open("veskara-media", "veskara_media_decoder").entry, nullptr)
        << "a failed entry does not spoil the module";
}

} // namespace
