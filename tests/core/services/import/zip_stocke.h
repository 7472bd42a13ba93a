#pragma once
// A zip archive of stored (uncompressed) entries, written by the tests so
// that they can build workbooks of any shape, including broken ones.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <utility>

namespace kovra::test {

inline quint32 crc32De(const QByteArray &octets)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : octets) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray zipStocke(const QList<std::pair<QString, QByteArray>> &entrees)
{
    auto u16 = [](QByteArray &o, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        o.append(b, 2);
    };
    auto u32 = [](QByteArray &o, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        o.append(b, 4);
    };
    QByteArray corps;
    QByteArray central;
    for (const auto &[nom, donnees] : entrees) {
        const QByteArray n = nom.toUtf8();
        const quint32 crc = crc32De(donnees);
        const quint32 position = quint32(corps.size());
        u32(corps, 0x04034b50);
        u16(corps, 20);
        u16(corps, 0x0800);
        u16(corps, 0);
        u16(corps, 0);
        u16(corps, 0);
        u32(corps, crc);
        u32(corps, quint32(donnees.size()));
        u32(corps, quint32(donnees.size()));
        u16(corps, quint16(n.size()));
        u16(corps, 0);
        corps += n;
        corps += donnees;

        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0x0800);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, quint32(donnees.size()));
        u32(central, quint32(donnees.size()));
        u16(central, quint16(n.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, position);
        central += n;
    }
    QByteArray fin;
    u32(fin, 0x06054b50);
    u16(fin, 0);
    u16(fin, 0);
    u16(fin, quint16(entrees.size()));
    u16(fin, quint16(entrees.size()));
    u32(fin, quint32(central.size()));
    u32(fin, quint32(corps.size()));
    u16(fin, 0);
    return corps + central + fin;
}

// A workbook whose sheets (name, sheet XML body inside <sheetData>) are
// listed in the workbook in the given order but stored under reversed part
// numbers, so that the order must come from the workbook itself.
inline QByteArray classeur(const QList<QByteArray> &feuilles, const QByteArray &chainesPartagees = {})
{
    QByteArray classeurXml = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                             "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                             "2006/relationships\"><sheets>";
    QByteArray liens = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\">";
    QList<std::pair<QString, QByteArray>> entrees;
    for (int i = 0; i < feuilles.size(); ++i) {
        const int partie = int(feuilles.size()) - i;
        classeurXml += QByteArray("<sheet name=\"F") + QByteArray::number(i + 1) + "\" sheetId=\"" +
                       QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
        liens += QByteArray("<Relationship Id=\"rId") + QByteArray::number(i + 1) +
                 "\" Type=\"worksheet\" Target=\"worksheets/sheet" + QByteArray::number(partie) + ".xml\"/>";
        entrees.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(partie),
                        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                        "2006/main\"><sheetData>" +
                            feuilles.at(i) + "</sheetData></worksheet>"});
    }
    classeurXml += "</sheets></workbook>";
    liens += "</Relationships>";
    entrees.append({QStringLiteral("xl/workbook.xml"), classeurXml});
    entrees.append({QStringLiteral("xl/_rels/workbook.xml.rels"), liens});
    if (!chainesPartagees.isEmpty())
        entrees.append({QStringLiteral("xl/sharedStrings.xml"),
                        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                        "main\">" +
                            chainesPartagees + "</sst>"});
    return zipStocke(entrees);
}

} // namespace kovra::test
