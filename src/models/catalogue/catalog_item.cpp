#include "models/catalogue/catalog_item.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <QLocale>
#include <QRandomGenerator>
#include <cmath>

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("CatalogItem");

bool absent(const QVariantMap &m, const QString &cle)
{
    return fields::isNull(m.value(cle));
}

std::optional<double> nombre(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return std::nullopt;
    if (!fields::isNumber(v))
        throw RecordTypeError(kRecord, cle, QStringLiteral("number"));
    return v.toDouble();
}

int entier(const QVariantMap &m, const QString &cle, int defaut)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return defaut;
    if (!fields::isNumber(v))
        throw RecordTypeError(kRecord, cle, QStringLiteral("number"));
    return fields::wholePart(v);
}

QVariantMap carte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    if (fields::isNull(v))
        return {};
    if (!fields::isMap(v))
        throw RecordTypeError(kRecord, cle, QStringLiteral("map"));
    return v.toMap();
}

QString texteLibre(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNull(v) ? QString() : fields::textForm(v).trimmed();
}

// A whole number written with a space between thousands.
QString entierFr(double n)
{
    QString chiffres = QString::number(std::llround(std::fabs(n)));
    for (qsizetype i = chiffres.size() - 3; i > 0; i -= 3)
        chiffres.insert(i, QLatin1Char(' '));
    return n < 0 ? QLatin1Char('-') + chiffres : chiffres;
}

} // namespace

QString quantiteFr(double quantite)
{
    if (!std::isfinite(quantite))
        return QStringLiteral("—");
    const double arrondi = std::round(quantite * 1000) / 1000;
    const double entiere = std::trunc(arrondi);
    QString texte = entierFr(entiere);
    if (arrondi < 0 && entiere == 0)
        texte = QStringLiteral("-0");
    const long long milliemes = std::llround(std::fabs(arrondi - entiere) * 1000);
    if (milliemes == 0)
        return texte;
    QString decimales = QString::number(milliemes).rightJustified(3, QLatin1Char('0'));
    while (decimales.endsWith(QLatin1Char('0')))
        decimales.chop(1);
    return texte + QLatin1Char(',') + decimales;
}

QString plurielUnite(const QString &libelle, double nombre)
{
    const QString t = libelle.trimmed();
    if (nombre < 2 || t.isEmpty())
        return t;
    const QString bas = t.toLower();
    if (bas.endsWith(QLatin1Char('s')) || bas.endsWith(QLatin1Char('x')) || bas.endsWith(QLatin1Char('z')))
        return t;
    return t + QLatin1Char('s');
}

CatalogItem CatalogItem::fromMap(const QString &id, const QVariantMap &m)
{
    CatalogItem it;
    it.id = id;
    it.nature = fields::text(m, QStringLiteral("nature"), kRecord, QStringLiteral("produit"));
    it.name = fields::text(m, QStringLiteral("name"), kRecord);
    it.idCategorie = fields::text(m, QStringLiteral("idCategorie"), kRecord);
    it.categoryName = fields::text(m, QStringLiteral("categoryName"), kRecord);
    it.idProduit = fields::text(m, QStringLiteral("idProduit"), kRecord);
    it.barcode = fields::text(m, QStringLiteral("barcode"), kRecord);
    it.devise = fields::text(m, QStringLiteral("devise"), kRecord, QStringLiteral("USD"));
    it.pa = nombre(m, QStringLiteral("pa")).value_or(0);
    it.compositionCout = CompositionCout::depuis(m.value(QStringLiteral("compositionCout")));
    it.pv = nombre(m, QStringLiteral("pv")).value_or(0);
    const QVariantMap parVille = carte(m, QStringLiteral("pvByCity"));
    for (auto i = parVille.cbegin(); i != parVille.cend(); ++i) {
        if (fields::isNull(i.value()))
            it.pvByCity.insert(i.key(), 0);
        else if (fields::isNumber(i.value()))
            it.pvByCity.insert(i.key(), i.value().toDouble());
        else
            throw RecordTypeError(kRecord, QStringLiteral("pvByCity"), QStringLiteral("number"));
    }
    const QVariant masque = m.value(QStringLiteral("masqueDans"));
    if (!fields::isNull(masque)) {
        if (!fields::isList(masque))
            throw RecordTypeError(kRecord, QStringLiteral("masqueDans"), QStringLiteral("list"));
        for (const QVariant &v : masque.toList())
            it.masqueDans.append(fields::textForm(v));
    }
    const QVariantMap places = carte(m, QStringLiteral("emplacements"));
    for (auto i = places.cbegin(); i != places.cend(); ++i)
        it.emplacements.insert(i.key(), fields::isNull(i.value()) ? QString() : fields::textForm(i.value()));
    it.uniteBase = texteLibre(m, QStringLiteral("uniteBase"));
    it.uniteGros = texteLibre(m, QStringLiteral("uniteGros"));
    const double contenu = nombre(m, QStringLiteral("contenu")).value_or(1);
    it.contenu = contenu > 0 ? contenu : 1;
    it.detailActif = fields::isTrue(m.value(QStringLiteral("detailActif")));
    it.pvDetail = nombre(m, QStringLiteral("pvDetail")).value_or(0);
    it.tvaPercent = nombre(m, QStringLiteral("tvaPercent"));
    it.active = fields::isNotFalse(m.value(QStringLiteral("active")));
    it.qte = entier(m, QStringLiteral("qte"), 0);
    it.seuilAlerte = nombre(m, QStringLiteral("seuilAlerte")).value_or(0);
    if (!absent(m, QStringLiteral("dateExpiration"))) {
        const double ms = *nombre(m, QStringLiteral("dateExpiration"));
        it.dateExpiration = QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime();
    }
    it.crmId = fields::text(m, QStringLiteral("crmId"), kRecord);
    it.inCrm = fields::isTrue(m.value(QStringLiteral("inCrm")));
    it.photoUrl = fields::text(m, QStringLiteral("photoUrl"), kRecord);
    it.numeroSerieObligatoire = fields::isTrue(m.value(QStringLiteral("numeroSerieObligatoire")));
    it.localisable = fields::isTrue(m.value(QStringLiteral("localisable")));
    it.produitDerive = fields::isTrue(m.value(QStringLiteral("produitDerive")));
    it.garantieMois = entier(m, QStringLiteral("garantieMois"), 1);
    return it;
}

QVariantMap CatalogItem::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("nature"), nature);
    m.insert(QStringLiteral("name"), name.trimmed());
    m.insert(QStringLiteral("idCategorie"), idCategorie.trimmed());
    m.insert(QStringLiteral("categoryName"), categoryName.trimmed());
    m.insert(QStringLiteral("idProduit"), idProduit.trimmed());
    m.insert(QStringLiteral("barcode"), barcode.trimmed());
    m.insert(QStringLiteral("devise"), devise);
    m.insert(QStringLiteral("pa"), pa);
    if (compositionCout)
        m.insert(QStringLiteral("compositionCout"), compositionCout->toMap());
    m.insert(QStringLiteral("pv"), pv);
    QVariantMap parVille;
    for (auto i = pvByCity.cbegin(); i != pvByCity.cend(); ++i)
        parVille.insert(i.key(), i.value());
    m.insert(QStringLiteral("pvByCity"), parVille);
    m.insert(QStringLiteral("masqueDans"), masqueDans);
    QVariantMap places;
    for (auto i = emplacements.cbegin(); i != emplacements.cend(); ++i)
        places.insert(i.key(), i.value());
    m.insert(QStringLiteral("emplacements"), places);
    m.insert(QStringLiteral("uniteBase"), uniteBase.trimmed());
    m.insert(QStringLiteral("uniteGros"), uniteGros.trimmed());
    m.insert(QStringLiteral("contenu"), contenu);
    m.insert(QStringLiteral("detailActif"), detailActif);
    m.insert(QStringLiteral("pvDetail"), pvDetail);
    if (tvaPercent)
        m.insert(QStringLiteral("tvaPercent"), *tvaPercent);
    m.insert(QStringLiteral("active"), active);
    m.insert(QStringLiteral("qte"), qte);
    m.insert(QStringLiteral("seuilAlerte"), seuilAlerte);
    m.insert(QStringLiteral("numeroSerieObligatoire"), numeroSerieObligatoire);
    m.insert(QStringLiteral("localisable"), localisable);
    m.insert(QStringLiteral("produitDerive"), produitDerive);
    m.insert(QStringLiteral("garantieMois"), garantieMois);
    if (dateExpiration)
        m.insert(QStringLiteral("dateExpiration"), qint64(dateExpiration->toMSecsSinceEpoch()));
    m.insert(QStringLiteral("crmId"), crmId.trimmed());
    m.insert(QStringLiteral("inCrm"), inCrm);
    m.insert(QStringLiteral("photoUrl"), photoUrl.trimmed());
    return m;
}

CatalogItem CatalogItem::copyWith(const Changements &c) const
{
    CatalogItem it = *this;
    auto poser = [](auto &champ, const auto &valeur) {
        if (valeur)
            champ = *valeur;
    };
    poser(it.active, c.active);
    poser(it.barcode, c.barcode);
    poser(it.categoryName, c.categoryName);
    if (c.compositionCout)
        it.compositionCout = c.compositionCout;
    poser(it.contenu, c.contenu);
    if (c.dateExpiration)
        it.dateExpiration = c.dateExpiration;
    poser(it.detailActif, c.detailActif);
    poser(it.devise, c.devise);
    poser(it.emplacements, c.emplacements);
    poser(it.garantieMois, c.garantieMois);
    poser(it.idCategorie, c.idCategorie);
    poser(it.idProduit, c.idProduit);
    poser(it.localisable, c.localisable);
    poser(it.masqueDans, c.masqueDans);
    poser(it.name, c.name);
    poser(it.nature, c.nature);
    poser(it.numeroSerieObligatoire, c.numeroSerieObligatoire);
    poser(it.pa, c.pa);
    poser(it.photoUrl, c.photoUrl);
    poser(it.produitDerive, c.produitDerive);
    poser(it.pv, c.pv);
    poser(it.pvByCity, c.pvByCity);
    poser(it.pvDetail, c.pvDetail);
    poser(it.qte, c.qte);
    poser(it.seuilAlerte, c.seuilAlerte);
    if (c.tvaPercent)
        it.tvaPercent = *c.tvaPercent;
    poser(it.uniteBase, c.uniteBase);
    poser(it.uniteGros, c.uniteGros);
    return it;
}

bool CatalogItem::seVendAuDetail() const
{
    return detailActif && !uniteBase.trimmed().isEmpty() && contenu > 1;
}

QString CatalogItem::libelleBase() const
{
    const QString t = uniteBase.trimmed();
    return t.isEmpty() ? QStringLiteral("pièce") : t;
}

QString CatalogItem::libelleGros() const
{
    const QString t = uniteGros.trimmed();
    return t.isEmpty() ? QStringLiteral("unité") : t;
}

QString CatalogItem::libelleDe(UniteVente unite) const
{
    return seVendAuDetail() && unite == UniteVente::gros ? libelleGros() : libelleBase();
}

double CatalogItem::pvPour(const std::optional<QString> &branche) const
{
    if (branche && !branche->isEmpty()) {
        const double prix = pvByCity.value(*branche, 0);
        if (prix > 0)
            return prix;
    }
    return pv;
}

double CatalogItem::pvDetailPour(const std::optional<QString> &branche) const
{
    if (pvDetail > 0)
        return pvDetail;
    return contenu > 0 ? pvPour(branche) / contenu : pvPour(branche);
}

double CatalogItem::prixDe(UniteVente unite, const std::optional<QString> &branche) const
{
    return seVendAuDetail() && unite != UniteVente::gros ? pvDetailPour(branche) : pvPour(branche);
}

double CatalogItem::enBase(UniteVente unite, double quantite) const
{
    return unite == UniteVente::gros && seVendAuDetail() ? quantite * contenu : quantite;
}

QString CatalogItem::emplacementPour(const QString &branche) const
{
    if (!branche.isEmpty()) {
        const QString propre = emplacements.value(branche).trimmed();
        if (!propre.isEmpty())
            return propre;
    }
    return emplacements.value(QString()).trimmed();
}

QString CatalogItem::searchIndex() const
{
    return QStringList{name, barcode, idProduit, idCategorie}.join(QLatin1Char(' ')).toLower();
}

QString CatalogItem::enClair(double quantite) const
{
    if (!seVendAuDetail())
        return {};
    const QString signe = quantite < 0 ? QStringLiteral("-") : QString();
    const double x = std::fabs(quantite);
    const double n = std::floor(x / contenu);
    if (n == 0)
        return {};
    QString texte = signe + entierFr(n) + QLatin1Char(' ') + plurielUnite(libelleGros(), n);
    const double reste = x - n * contenu;
    if (reste > 0.000001)
        texte += QStringLiteral(" et ") + quantiteFr(reste) + QLatin1Char(' ') + plurielUnite(libelleBase(), reste);
    return texte;
}

QString CatalogItem::newCode()
{
    QRandomGenerator *source = QRandomGenerator::system();
    auto chiffre = [source] {
        for (;;) {
            const quint32 octet = source->generate() & 0xFFu;
            if (octet < 250)
                return QChar(u'0' + char16_t(octet % 10));
        }
    };
    QString code;
    code.reserve(12);
    QChar premier;
    do
        premier = chiffre();
    while (premier == QLatin1Char('0'));
    code.append(premier);
    for (int i = 0; i < 11; ++i)
        code.append(chiffre());
    return code;
}

} // namespace kovra
