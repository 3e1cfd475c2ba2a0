// Writes a PDF with Qt's PDF writer: one page per argument after the file name, each argument's
// lines drawn as text; with "--pages N TEXT [MORE…]", N pages of the same text, then one page per
// further argument.
//   make_test_pdf OUT.pdf "page one" "page two\nsecond line"
//   make_test_pdf OUT.pdf --pages 20000 "every page"
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() < 3) return 2;
    QStringList pages = arguments.mid(2);
    if (pages.size() >= 3 && pages.at(0) == QLatin1String("--pages")) {
        bool ok = false;
        const int count = pages.at(1).toInt(&ok);
        if (!ok || count < 1) return 2;
        const QString text = pages.at(2);
        const QStringList more = pages.mid(3);
        pages = QStringList();
        pages.reserve(count);
        for (int i = 0; i < count; ++i)
            pages.append(text);
        pages += more;
    }
    QPdfWriter writer(arguments.at(1));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0) writer.newPage();
        int y = 80;
        for (const QString& line : pages.at(page).split(QLatin1Char('\n'))) {
            painter.drawText(60, y, line);
            y += 24;
        }
    }
    return painter.end() ? 0 : 1;
}
