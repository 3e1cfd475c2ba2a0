// Writes a PDF with Qt's PDF writer: one page per argument after the file name, each argument's
// lines drawn as text.   make_test_pdf OUT.pdf "page one" "page two\nsecond line"
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) return 2;
    QPdfWriter writer(arguments.at(1));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (int page = 2; page < arguments.size(); ++page) {
        if (page > 2) writer.newPage();
        int y = 80;
        for (const QString& line : arguments.at(page).split(QLatin1Char('\n'))) {
            painter.drawText(60, y, line);
            y += 24;
        }
    }
    return painter.end() ? 0 : 1;
}
