#include "ui/inbox/barre_filtres.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace kovra {

namespace {

const QString kPending = QStringLiteral("pending");
const QString kResolved = QStringLiteral("resolved");
constexpr int kHauteur = 32;

} // namespace

QString PuceFiltre::texte() const
{
    if (compte <= 0)
        return libelle;
    return libelle + QStringLiteral(" (") + QString::number(compte) + QLatin1Char(')');
}

QStringList etapesAffichees(const QStringList &pipeline, const QSet<QString> &vues)
{
    QStringList out = pipeline;
    QStringList autres;
    for (const QString &nom : vues)
        if (!nom.isEmpty() && !pipeline.contains(nom))
            autres.append(nom);
    std::sort(autres.begin(), autres.end());
    out.append(autres);
    return out;
}

QList<PuceFiltre> pucesFiltres(const ChatController &chat, bool aMoiDabord, const QStringList &etapes)
{
    const bool recherche = !chat.search().isEmpty();
    const std::optional<QString> statut = recherche ? std::nullopt : chat.statusFilter();
    const std::optional<QString> ville = recherche ? std::nullopt : chat.cityFilter();
    const std::optional<QString> etape = recherche ? std::nullopt : chat.stageFilter();
    const auto simple = [](const char *cle, const char *libelle, bool choisie, qint64 compte) {
        return PuceFiltre{QString::fromLatin1(cle), QString::fromUtf8(libelle), choisie, compte};
    };
    const PuceFiltre aMoi = simple("a_moi", "À moi", chat.assignedToMe() && !recherche, chat.countMine());

    QList<PuceFiltre> out;
    if (aMoiDabord && !chat.onlyMine())
        out.append(aMoi);
    out.append(simple("toutes", "Toutes", !chat.isFiltering(), chat.countTotal()));
    out.append(simple("non_lues", "Non lues", chat.unreadOnly() && !recherche, chat.countUnread()));
    for (const City &c : chat.cities()) {
        const db::BranchCount n = chat.cityCountFor(c.name);
        PuceFiltre p{QStringLiteral("ville:") + c.name, c.name, ville == c.name, n.total, PuceFiltre::Genre::Ville,
                     n.unread};
        out.append(p);
    }
    if (!aMoiDabord && !chat.onlyMine())
        out.append(aMoi);
    out.append(simple("en_attente", "En attente", statut == kPending, chat.countPending()));
    out.append(simple("resolues", "Résolues", statut == kResolved, chat.countResolved()));
    for (const QString &nom : etapes)
        out.append(PuceFiltre{QStringLiteral("etape:") + nom, nom, etape == nom, chat.countForStage(nom),
                              PuceFiltre::Genre::Etape});
    return out;
}

// ---------------------------------------------------------------- Chip

BoutonPuce::BoutonPuce(const PuceFiltre &puce, QWidget *parent) : QAbstractButton(parent), puce_(puce)
{
    setObjectName(QStringLiteral("puce_") + puce.cle);
    setCursor(Qt::PointingHandCursor);
    setCheckable(false);
    setText(puce.genre == PuceFiltre::Genre::Ville ? puce.libelle : puce.texte());
    setAccessibleName(text());
    setFixedHeight(kHauteur);
}

QSize BoutonPuce::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(puce_.choisie ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(f);
    int w = 24;
    if (puce_.genre == PuceFiltre::Genre::Ville) {
        w += 20 + fm.horizontalAdvance(puce_.libelle);
        if (puce_.compte > 0)
            w += fm.horizontalAdvance(QStringLiteral("  ") + QString::number(puce_.compte));
        if (puce_.nonLues > 0) {
            QFont g = f;
            g.setWeight(QFont::Bold);
            w += fm.horizontalAdvance(QStringLiteral(" · ")) + QFontMetrics(g).horizontalAdvance(QString::number(puce_.nonLues));
        }
    } else {
        w += fm.horizontalAdvance(puce_.texte());
    }
    return QSize(w, kHauteur);
}

void BoutonPuce::paintEvent(QPaintEvent *)
{
    const ThemeColors &th = KovraTheme::current();
    const QColor accent = KovraTheme::kProgress;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF zone = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fond = puce_.choisie ? accent : (th.dark ? th.inputFill : th.surface);
    if (!puce_.choisie && underMouse())
        fond = th.dark ? th.inputFill.lighter(120) : th.background;
    p.setBrush(fond);
    p.setPen(puce_.choisie ? QPen(accent) : QPen(th.outline));
    p.drawRoundedRect(zone, 8, 8);
    const QColor encre = puce_.choisie ? QColor(Qt::white) : th.onSurface;
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(puce_.choisie ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    int x = 12;
    if (puce_.genre != PuceFiltre::Genre::Ville) {
        p.setPen(encre);
        p.drawText(QRect(x, 0, width() - 2 * x, height()), Qt::AlignCenter, puce_.texte());
        return;
    }
    Icones::dessiner(p, QRectF(x, height() / 2.0 - 8, 16, 16), QStringLiteral("location_city"), encre);
    x += 20;
    QString texte = puce_.libelle;
    if (puce_.compte > 0)
        texte += QStringLiteral("  ") + QString::number(puce_.compte);
    p.setPen(encre);
    p.drawText(QRect(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, texte);
    x += p.fontMetrics().horizontalAdvance(texte);
    if (puce_.nonLues > 0) {
        const QString point = QStringLiteral(" · ");
        p.drawText(QRect(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, point);
        x += p.fontMetrics().horizontalAdvance(point);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(puce_.choisie ? QColor(Qt::white) : accent);
        p.drawText(QRect(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(puce_.nonLues));
    }
}

// ---------------------------------------------------------------- Bar

BarreFiltres::BarreFiltres(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("barreFiltres"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(kHauteur + 12);
    contenu_ = new QWidget;
    contenu_->setObjectName(QStringLiteral("barreFiltresContenu"));
    ligne_ = new QHBoxLayout(contenu_);
    ligne_->setContentsMargins(12, 4, 12, 8);
    ligne_->setSpacing(6);
    ligne_->addStretch(1);
    setWidget(contenu_);
    viewport()->setAutoFillBackground(false);
    contenu_->setAutoFillBackground(false);
}

void BarreFiltres::setPuces(const QList<PuceFiltre> &puces)
{
    if (puces == puces_ && !boutons_.isEmpty())
        return;
    puces_ = puces;
    qDeleteAll(boutons_);
    boutons_.clear();
    for (int i = 0; i < puces.size(); ++i) {
        auto *b = new BoutonPuce(puces.at(i), contenu_);
        const QString cle = puces.at(i).cle;
        connect(b, &QAbstractButton::clicked, this, [this, cle] { Q_EMIT pressee(cle); });
        ligne_->insertWidget(i, b);
        boutons_.append(b);
    }
}

BoutonPuce *BarreFiltres::bouton(const QString &cle) const
{
    for (BoutonPuce *b : boutons_)
        if (b->puce().cle == cle)
            return b;
    return nullptr;
}

void BarreFiltres::wheelEvent(QWheelEvent *event)
{
    // A vertical wheel scrolls the row sideways.
    QScrollBar *barre = horizontalScrollBar();
    const int pas = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    barre->setValue(barre->value() - pas);
    event->accept();
}

} // namespace kovra
