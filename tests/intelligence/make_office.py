#!/usr/bin/env python3
"""Builds the Office files of the attachment tests with Python's zipfile.
   make_office.py KIND OUT   (KIND: deck, docx, odt, bomb-size, bomb-ratio, bomb-entries, bomb-lying,
                              laughs, spaces-inside, spaces-around, repeated-deck, repeated-docx,
                              repeated-odt)"""
import struct
import sys
import zipfile

DRAWING = "http://schemas.openxmlformats.org/drawingml/2006/main"
PRESENTATION = "http://schemas.openxmlformats.org/presentationml/2006/main"
WORD = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def slide(*runs):
    body = "".join('<a:p><a:r><a:t>%s</a:t></a:r></a:p>' % run for run in runs)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<p:sld xmlns:a="%s" xmlns:p="%s"><p:cSld><p:spTree><p:sp><p:txBody>%s</p:txBody></p:sp>'
            '</p:spTree></p:cSld></p:sld>' % (DRAWING, PRESENTATION, body))


def deck(out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        # Listed out of order: slide 10 before slide 2.
        z.writestr("ppt/slides/slide10.xml", slide("Ausblick", "2026"))
        z.writestr("ppt/slides/_rels/slide1.xml.rels", "<Relationships/>")
        z.writestr("ppt/slides/slide1.xml", slide("Umsatz", "R&amp;D", "&lt;neu&gt;", "&amp;lt;", "&#228;"))
        z.writestr("ppt/slides/slide2.xml", slide())
        z.writestr("ppt/slideLayouts/slideLayout1.xml", slide("Vorlage"))


def word(paragraphs):
    body = "".join("<w:p>%s</w:p>" % p for p in paragraphs)
    return ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s"><w:body>%s</w:body></w:document>'
            % (WORD, body))


def docx(out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("word/document.xml", word([
            '<w:r><w:t>Protokoll der </w:t></w:r><w:r><w:t xml:space="preserve">Sitzung</w:t></w:r>',
            '<w:r><w:t>Punkt</w:t><w:tab/><w:t>Größe &amp; Maß</w:t></w:r>',
            '',
            '<w:r><w:t>Ende</w:t><w:br/><w:t>neue Zeile</w:t></w:r>']))


def opendocument(out, body):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        z.writestr("content.xml",
                   '<?xml version="1.0" encoding="UTF-8"?>'
                   '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                   'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>'
                   + body + '</office:text></office:body></office:document-content>')


def odt(out):
    opendocument(out, '<text:h>Übersicht</text:h>'
                      '<text:p>Erster <text:span>Absatz</text:span>,<text:s text:c="3"/>mit Abstand</text:p>'
                      '<text:p>Zweiter<text:line-break/>Absatz</text:p>')


# Space elements: a few KB of archive, under a megabyte of XML, and each element a thousand spaces.
SPACES = '<text:s text:c="1000"/>'


def spaces_inside(out):
    # One paragraph whose text runs through 45 000 000 spaces.
    opendocument(out, '<text:p>Anfang' + SPACES * 45000 + 'Ende</text:p>')


def spaces_around(out):
    # Paragraphs of nothing but spaces, each trimmed away, before and around the one with text.
    blank = '<text:p>' + SPACES * 100 + '</text:p>'
    opendocument(out, blank * 400 + '<text:p>' + SPACES * 100 + 'Schluss' + SPACES * 100 + '</text:p>' + blank)


def long_text(z, name, size, document):
    """An entry whose one text run is `size` bytes of "a": readable text if it were read."""
    head, tail = (word(["<w:r><w:t>x</w:t></w:r>"]) if document else slide("x")).split("x", 1)
    with z.open(name, "w", force_zip64=True) as entry:
        entry.write(head.encode())
        block = b"a" * (1 << 20)
        for _ in range(size >> 20):
            entry.write(block)
        entry.write(tail.encode())


def bomb_size(out):
    # One entry of 300 MiB: far beyond any document, at a ratio of about 1000.
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        long_text(z, "word/document.xml", 300 << 20, True)


def bomb_ratio(out):
    # Small enough in itself (8 MiB) but packed a thousandfold.
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        long_text(z, "ppt/slides/slide1.xml", 8 << 20, False)


def bomb_entries(out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("ppt/slides/slide1.xml", slide("Text"))
        for i in range(10_001):
            z.writestr("x/%d" % i, b"")


def bomb_lying(out):
    # An entry that says it holds 1000 bytes but inflates to 8 MiB.
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("ppt/slides/slide1.xml", slide("a" * (8 << 20)))
    data = bytearray(open(out, "rb").read())
    for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = data.find(signature)
        struct.pack_into("<I", data, at + offset, 1000)
    open(out, "wb").write(bytes(data))


def laughs(out):
    entities = '<!ENTITY a0 "ha">' + "".join(
        '<!ENTITY a%d "%s">' % (i, ("&a%d;" % (i - 1)) * 10) for i in range(1, 10))
    xml = ('<?xml version="1.0"?><!DOCTYPE w:document [%s]><w:document xmlns:w="%s"><w:body>'
           '<w:p><w:r><w:t>&a9;</w:t></w:r></w:p></w:body></w:document>' % (entities, WORD))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("word/document.xml", xml)


# One declared text of 4 000 characters, used 100 000 times: each use is within the XML reader's
# bound for one entity, together they are 400 million characters.
REPEATED = '<!ENTITY e "%s">' % ("Wort " * 800)
USES = "&e;" * 100_000


def repeated_deck(out):
    xml = slide("x").replace("<p:sld", "<!DOCTYPE p:sld [%s]><p:sld" % REPEATED, 1).replace(">x<", ">%s<" % USES)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("ppt/slides/slide1.xml", xml)


def repeated_docx(out):
    xml = word(["<w:r><w:t>x</w:t></w:r>"]).replace("<w:document", "<!DOCTYPE w:document [%s]><w:document" % REPEATED, 1)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("word/document.xml", xml.replace(">x<", ">%s<" % USES))


def repeated_odt(out):
    opendocument(out, "<text:p>%s</text:p>" % USES)
    # The declaration goes before the root element of content.xml.
    with zipfile.ZipFile(out) as z:
        content = z.read("content.xml").decode()
    content = content.replace("<office:document-content", "<!DOCTYPE office:document-content [%s]>"
                              "<office:document-content" % REPEATED, 1)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        z.writestr("content.xml", content)


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    {"deck": deck, "docx": docx, "odt": odt, "bomb-size": bomb_size, "bomb-ratio": bomb_ratio,
     "bomb-entries": bomb_entries, "bomb-lying": bomb_lying, "laughs": laughs,
     "spaces-inside": spaces_inside, "spaces-around": spaces_around, "repeated-deck": repeated_deck,
     "repeated-docx": repeated_docx, "repeated-odt": repeated_odt}[kind](out)
