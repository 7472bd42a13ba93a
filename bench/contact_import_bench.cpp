// Reading a contact file of 50,000 clients, as the contact import does it
// (ContactRepository::parseFile: the file read into rows, the header found,
// each row turned into a contact, duplicates dropped), against a raw
// baseline doing the bare reading of the same cells:
// - CSV: UTF-8 decoding and the split at lines and separators, nothing else;
// - XLSX: libzip unpacking of the sheet and the shared strings and a
//   QXmlStreamReader walk over every cell's text, without rows or contacts.
// The workbook (written once with libxlsxwriter, shared strings as a
// spreadsheet program writes them) and the CSV are made before any
// measurement; their making is reported apart. The worker-thread form
// (lisFichierEnArriere, with progress) is measured with the CPU of all
// threads.
#include "bench_main.h"
#include "data/contact_repository.h"

#include <QCoroTask>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <xlsxwriter.h>
#include <zip.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kContacts = 50000;

struct Fichiers
{
    QByteArray csv;
    QByteArray xlsx;
    double fabricationMs = 0;
};

QStringList ligne(int i)
{
    return {QStringLiteral("2438%1").arg(10000000 + i), QStringLiteral("Client n° %1").arg(i),
            QStringLiteral("Établissements %1").arg(i % 977), QStringLiteral("client%1@exemple.cd").arg(i),
            QStringLiteral("%1 av. du Commerce, Gombe").arg(i % 300)};
}

const Fichiers &fichiers()
{
    static const Fichiers f = [] {
        const auto debut = std::chrono::steady_clock::now();
        Fichiers out;
        const QStringList entete = {QStringLiteral("Numéro WhatsApp"), QStringLiteral("Nom"),
                                    QStringLiteral("Entreprise"), QStringLiteral("Email"), QStringLiteral("Adresse")};
        QString csv = entete.join(QLatin1Char(';')) + QLatin1Char('\n');
        QTemporaryDir dossier;
        const QByteArray chemin = dossier.filePath(QStringLiteral("contacts.xlsx")).toLocal8Bit();
        lxw_workbook *classeur = workbook_new(chemin.constData());
        lxw_worksheet *feuille = workbook_add_worksheet(classeur, nullptr);
        for (int c = 0; c < entete.size(); ++c)
            worksheet_write_string(feuille, 0, lxw_col_t(c), entete.at(c).toUtf8().constData(), nullptr);
        for (int i = 0; i < kContacts; ++i) {
            const QStringList cellules = ligne(i);
            csv += cellules.join(QLatin1Char(';')) + QLatin1Char('\n');
            for (int c = 0; c < cellules.size(); ++c)
                worksheet_write_string(feuille, lxw_row_t(i + 1), lxw_col_t(c), cellules.at(c).toUtf8().constData(),
                                       nullptr);
        }
        workbook_close(classeur);
        QFile fichier(QString::fromLocal8Bit(chemin));
        fichier.open(QIODevice::ReadOnly);
        out.xlsx = fichier.readAll();
        out.csv = csv.toUtf8();
        out.fabricationMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
        std::fprintf(stderr, "[bench] fichiers de %d contacts préparés en %.0f ms (CSV %lld octets, XLSX %lld octets)\n",
                     kContacts, out.fabricationMs, static_cast<long long>(out.csv.size()),
                     static_cast<long long>(out.xlsx.size()));
        return out;
    }();
    return f;
}

double gCsvBrutMs = 0;
double gXlsxBrutMs = 0;

double msParIteration(const benchmark::State &state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
}

void rapport(benchmark::State &state, const char *quoi, double ms, double brutMs)
{
    if (brutMs <= 0)
        return;
    state.counters["x_brut"] = ms / brutMs;
    std::fprintf(stderr, "[bench] %s de %d contacts : %.1f ms, lecture brute %.1f ms, rapport %.2f\n", quoi, kContacts,
                 ms, brutMs, ms / brutMs);
}

// --- CSV ---------------------------------------------------------------------

void BM_CsvLectureBrute(benchmark::State &state)
{
    const QByteArray &csv = fichiers().csv;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texte = utf8.decode(csv);
        qsizetype cellules = 0;
        for (QStringView l : QStringView(texte).split(QLatin1Char('\n')))
            for (QStringView c : l.split(QLatin1Char(';'))) {
                benchmark::DoNotOptimize(c.data());
                ++cellules;
            }
        benchmark::DoNotOptimize(cellules);
        total += std::chrono::steady_clock::now() - debut;
    }
    gCsvBrutMs = msParIteration(state, total);
}
BENCHMARK(BM_CsvLectureBrute)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvContacts(benchmark::State &state)
{
    const QByteArray &csv = fichiers().csv;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        const auto contacts = kovra::ContactRepository::parseFile(csv, QStringLiteral("csv"));
        total += std::chrono::steady_clock::now() - debut;
        if (contacts.size() != kContacts)
            state.SkipWithError("nombre de contacts inattendu");
    }
    rapport(state, "CSV", msParIteration(state, total), gCsvBrutMs);
}
BENCHMARK(BM_CsvContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- XLSX --------------------------------------------------------------------

QByteArray partie(zip_t *archive, const char *nom)
{
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, nom, 0, &info) != 0)
        return {};
    QByteArray out(qsizetype(info.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen(archive, nom, 0);
    zip_fread(f, out.data(), info.size);
    zip_fclose(f);
    return out;
}

void BM_XlsxLectureBrute(benchmark::State &state)
{
    const QByteArray &xlsx = fichiers().xlsx;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        zip_error_t erreur;
        zip_error_init(&erreur);
        zip_source_t *source = zip_source_buffer_create(xlsx.constData(), zip_uint64_t(xlsx.size()), 0, &erreur);
        zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &erreur);
        qsizetype caracteres = 0;
        for (const char *nom : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
            QXmlStreamReader xml(partie(archive, nom));
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::Characters)
                    caracteres += xml.text().size();
        }
        zip_discard(archive);
        zip_error_fini(&erreur);
        benchmark::DoNotOptimize(caracteres);
        total += std::chrono::steady_clock::now() - debut;
    }
    gXlsxBrutMs = msParIteration(state, total);
}
BENCHMARK(BM_XlsxLectureBrute)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XlsxContacts(benchmark::State &state)
{
    const QByteArray &xlsx = fichiers().xlsx;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        const auto contacts = kovra::ContactRepository::parseFile(xlsx, QStringLiteral("xlsx"));
        total += std::chrono::steady_clock::now() - debut;
        if (contacts.size() != kContacts)
            state.SkipWithError("nombre de contacts inattendu");
    }
    rapport(state, "XLSX", msParIteration(state, total), gXlsxBrutMs);
}
BENCHMARK(BM_XlsxContacts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The form the screens use: the same reading on a worker thread, its
// progress delivered to the event loop.
void BM_XlsxContactsEnArriere(benchmark::State &state)
{
    const QByteArray &xlsx = fichiers().xlsx;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto debut = std::chrono::steady_clock::now();
        int avis = 0;
        const auto contacts = QCoro::waitFor(kovra::ContactRepository::lisFichierEnArriere(
            xlsx, QStringLiteral("xlsx"), [&avis](int) { ++avis; }));
        total += std::chrono::steady_clock::now() - debut;
        if (contacts.size() != kContacts)
            state.SkipWithError("nombre de contacts inattendu");
    }
    rapport(state, "XLSX sur un fil de travail", msParIteration(state, total), gXlsxBrutMs);
}
BENCHMARK(BM_XlsxContactsEnArriere)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

KOVRA_BENCH_MAIN();
