// The module "veskara-documents": poppler and tesseract behind DocumentLibraries.
#include "Intelligence/DocumentLibraries.h"

#include <QIODevice>
#include <QRectF>
#include <algorithm>
#include <leptonica/allheaders.h>
#include <memory>
#include <mutex>
#include <omp.h>
#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

namespace intelligence {

namespace {

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        setMsgSeverity(L_SEVERITY_NONE);
    });
}

class Readers final : public DocumentLibraries {
public:
    bool pdfPages(QIODevice& file, int maxPages, const std::function<bool(const QString&)>& page) override {
        quietLibraries();
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&file);
        if (!document || document->isLocked()) return false;
        const int pages = std::min(document->numPages(), maxPages);
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<Poppler::Page> one = document->page(i);
            if (!page(one ? one->text(QRectF()) : QString())) break;
        }
        return true;
    }

    std::optional<QStringList> recognize(const QByteArray& bytes, qint64 maxPixels) override {
        quietLibraries();
        const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
        l_int32 format = 0, width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
        if (pixReadHeaderMem(data, size_t(bytes.size()), &format, &width, &height, &bits, &samples, &colormap) != 0)
            return std::nullopt;
        if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels) return std::nullopt;
        Pix* image = pixReadMem(data, size_t(bytes.size()));
        if (!image) return std::nullopt;
        const std::unique_ptr<Pix, void (*)(Pix*)> owned(image, [](Pix* p) { pixDestroy(&p); });

        // The recogniser runs on one thread: its OpenMP workers spin while they wait, and on a busy
        // machine (a meeting being recorded and transcribed) that makes one page take minutes. Its
        // parallel regions name their own thread count, so only switching parallel levels off keeps
        // them to the calling thread. That holds for the whole process; its other OpenMP users (the
        // audio resampler, hashing) do not need the threads either.
        omp_set_max_active_levels(0);
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", "/dev/null");
        if (api.Init(nullptr, "deu+eng", tesseract::OEM_DEFAULT) != 0) return std::nullopt;
        api.SetImage(image);
        if (api.Recognize(nullptr) != 0) return std::nullopt;
        QStringList lines;
        const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
                const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text) continue;
                const QString line = QString::fromUtf8(text.get()).trimmed();
                if (!line.isEmpty()) lines.append(line);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api.End();
        if (lines.isEmpty()) return std::nullopt;
        return lines;
    }
};

} // namespace

} // namespace intelligence

extern "C" __attribute__((visibility("default"))) intelligence::DocumentLibraries* veskara_document_libraries() {
    static intelligence::Readers readers;
    return &readers;
}
