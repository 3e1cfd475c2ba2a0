// Renders Markdown from standard input as Qt's text views do (GitHub dialect) and prints the target
// of every link the reader could click ("link ...") and every image it would load ("image ..."), one
// per line, then a line "---" and the text the reader sees.
//   markdown_links < answer.md
#include <QFile>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextStream>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(input.readAll()), QTextDocument::MarkdownDialectGitHub);
    QTextStream out(stdout);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                out << "link " << format.anchorHref() << '\n';
            if (format.isImageFormat()) out << "image " << format.toImageFormat().name() << '\n';
        }
    }
    out << "---\n" << document.toPlainText() << '\n';
    return 0;
}
