#include "ui/conversation/actions/elements_actions.h"

#include "services/marque_app.h"
#include "theme/kovra_theme.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

QPixmap avatar(const QString &lettre, int taille, qreal dpr)
{
    QPixmap p(QSize(taille, taille) * dpr);
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(KovraTheme::current().primaryContainer);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(0, 0, taille, taille));
    g.setPen(KovraTheme::current().onPrimaryContainer);
    QFont f = g.font();
    f.setPixelSize(taille / 2);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(0, 0, taille, taille), Qt::AlignCenter, lettre);
    return p;
}

// The dialog that refuses Escape and the window's close.
class DialogueProgression : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() != Qt::Key_Escape)
            QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override
    {
        if (!fini)
            e->ignore();
    }

public:
    bool fini = false;
    void done(int r) override
    {
        fini = true;
        QDialog::done(r);
    }
};

} // namespace

QCoro::Task<std::optional<int>> feuilleChoix(QPointer<QWidget> contexte, QString titre, QList<LigneChoix> lignes,
                                             QString indication)
{
    SheetOptions options;
    options.closeButton = false;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(
        contexte.data(),
        [titre, lignes, indication](KovraSheet &sheet) {
            auto *contenu = new QWidget;
            auto *colonne = new QVBoxLayout(contenu);
            colonne->setContentsMargins(0, 0, 0, 12);
            colonne->addWidget(new SheetHeader(titre, indication));
            auto *liste = new QListWidget;
            liste->setObjectName(QStringLiteral("listeChoix"));
            liste->setFrameShape(QFrame::NoFrame);
            liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            const ThemeColors &theme = KovraTheme::current();
            liste->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"
                                                "QListWidget::item { padding: 0 12px; border-radius: 8px; color: %1; }"
                                                "QListWidget::item:selected { background: %2; color: %3; }"
                                                "QListWidget::item:hover:!selected { background: %4; }")
                                     .arg(KovraTheme::css(theme.onSurface), KovraTheme::css(theme.primaryContainer),
                                          KovraTheme::css(theme.onPrimaryContainer), KovraTheme::css(theme.inputFill)));
            liste->setIconSize(QSize(28, 28));
            liste->setUniformItemSizes(true);
            liste->setSpacing(2);
            const qreal dpr = contenu->devicePixelRatioF();
            const QColor teinte = KovraTheme::current().onSurfaceVariant;
            for (const LigneChoix &l : lignes) {
                auto *item = new QListWidgetItem(l.sousTexte.isEmpty() ? l.texte : l.texte + QLatin1Char('\n') + l.sousTexte);
                if (!l.icone.isEmpty())
                    item->setIcon(Icones::icone(l.icone, teinte));
                else if (!l.lettre.isEmpty())
                    item->setIcon(QIcon(avatar(l.lettre, 28, dpr)));
                if (l.selectionnee) {
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                    item->setData(Qt::UserRole, true);
                    item->setText(item->text() + QStringLiteral("   ✓"));
                }
                item->setSizeHint(QSize(0, l.sousTexte.isEmpty() ? 44 : 56));
                liste->addItem(item);
            }
            for (int i = 0; i < lignes.size(); ++i)
                if (lignes[i].selectionnee)
                    liste->setCurrentRow(i);
            int hauteur = 8;
            for (const LigneChoix &l : lignes)
                hauteur += (l.sousTexte.isEmpty() ? 44 : 56) + 4;
            liste->setMinimumHeight(std::min(hauteur, 420));
            QObject::connect(liste, &QListWidget::itemClicked, &sheet,
                             [&sheet, liste](QListWidgetItem *item) { sheet.fermer(liste->row(item)); });
            colonne->addWidget(liste, 1);
            return contenu;
        },
        options);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix)
        co_return std::nullopt;
    co_return choix->toInt();
}

QCoro::Task<void> feuilleAVenir(QPointer<QWidget> contexte, QString titre, QString module)
{
    SheetOptions options;
    options.closeButton = false;
    auto feuille = showKovraSheet(
        contexte.data(),
        [titre, module](KovraSheet &) {
            auto *contenu = new QWidget;
            contenu->setObjectName(QStringLiteral("feuilleAVenir"));
            auto *colonne = new QVBoxLayout(contenu);
            colonne->setContentsMargins(0, 0, 0, 24);
            colonne->addWidget(new SheetHeader(titre));
            auto *note = new QLabel(QStringLiteral("Le module « %1 » arrive dans une prochaine version de %2.")
                                        .arg(module, MarqueApp::instance().nom()));
            note->setObjectName(QStringLiteral("note"));
            note->setWordWrap(true);
            note->setContentsMargins(20, 8, 20, 0);
            note->setProperty("kovraRole", QStringLiteral("emptyText"));
            colonne->addWidget(note);
            return contenu;
        },
        options);
    co_await std::move(feuille);
}

void pageAVenir(QWidget *contexte, const QString &titre, const QString &module)
{
    if (Navigateur *n = Navigateur::de(contexte)) {
        n->pousser(new EcranAVenir(titre, module, true));
        return;
    }
    async::fireAndForget(feuilleAVenir(contexte, titre, module), QStringLiteral("ACTIONS"));
}

QDialog *ouvrirProgression(QWidget *contexte)
{
    QWidget *fenetre = contexte ? contexte->window() : nullptr;
    auto *d = new DialogueProgression(fenetre, Qt::FramelessWindowHint | Qt::Dialog);
    d->setObjectName(QStringLiteral("dialogueProgression"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    auto *l = new QVBoxLayout(d);
    l->setContentsMargins(28, 28, 28, 28);
    l->addWidget(new IndicateurProgression(36), 0, Qt::AlignCenter);
    d->open();
    return d;
}

QPushButton *boutonRouge(const QString &texte, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setMinimumHeight(38);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 19px;"
                                    " padding: 0 18px; font-weight: 600; }"
                                    "QPushButton:disabled { background: %2; color: %3; }")
                         .arg(KovraTheme::css(KovraTheme::kDefaultBrand),
                              KovraTheme::css(KovraTheme::current().divider),
                              KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return b;
}

QLabel *texteIndice(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                         .arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

} // namespace kovra
