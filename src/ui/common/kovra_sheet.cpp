#include "ui/common/kovra_sheet.h"

#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/icones.h"
#include "ui/common/sheet_header.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace detail {

class PorteurSheet : public QObject
{
    Q_OBJECT
public:
    void donner(std::optional<QVariant> v)
    {
        if (donne)
            return;
        donne = true;
        valeur = std::move(v);
        Q_EMIT fin();
    }
    bool donne = false;
    std::optional<QVariant> valeur;

Q_SIGNALS:
    void fin();
};

} // namespace detail

namespace {

constexpr int kTailleCroix = 22;
const QString kFermer = QStringLiteral("Fermer");

} // namespace

// The panel: rounded top corners in the sheet's colour; a drag on its free
// surface moves it down and, past a third of its height, closes the sheet.
class PanneauSheet : public QWidget
{
public:
    PanneauSheet(KovraSheet *sheet, QColor fond, int rayon) : QWidget(sheet), sheet_(sheet), fond_(fond), rayon_(rayon)
    {
        setObjectName(QStringLiteral("panneauSheet"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forme;
        const QRectF r = rect();
        forme.moveTo(r.left(), r.bottom() + 1);
        forme.lineTo(r.left(), r.top() + rayon_);
        forme.quadTo(r.left(), r.top(), r.left() + rayon_, r.top());
        forme.lineTo(r.right() + 1 - rayon_, r.top());
        forme.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + rayon_);
        forme.lineTo(r.right() + 1, r.bottom() + 1);
        forme.closeSubpath();
        p.fillPath(forme, fond_);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (sheet_->options_.enableDrag && event->button() == Qt::LeftButton)
            sheet_->debutGlisse_ = int(event->globalPosition().y());
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!sheet_->debutGlisse_)
            return;
        sheet_->glisse_ = std::max(0, int(event->globalPosition().y()) - *sheet_->debutGlisse_);
        sheet_->placer();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!sheet_->debutGlisse_)
            return;
        const int glisse = std::max(0, int(event->globalPosition().y()) - *sheet_->debutGlisse_);
        sheet_->debutGlisse_.reset();
        sheet_->glisse_ = 0;
        if (glisse > height() / 3)
            sheet_->fermer();
        else
            sheet_->placer();
    }

private:
    KovraSheet *sheet_;
    QColor fond_;
    int rayon_;
};

KovraSheet::KovraSheet(QWidget *hote, const SheetOptions &options) : QWidget(hote), options_(options)
{
    setObjectName(QStringLiteral("kovraSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const ThemeColors &theme = KovraTheme::current();
    const QColor fond = options_.backgroundColor.value_or(theme.surface);
    panneau_ = new PanneauSheet(this, fond, options_.shape.value_or(kRayonParDefaut));
    QPalette pal = panneau_->palette();
    pal.setColor(QPalette::Window, fond);
    panneau_->setPalette(pal);
    hote->installEventFilter(this);
}

KovraSheet::~KovraSheet()
{
    // A sheet torn down with its window still answers whoever waits for it.
    if (!ferme_) {
        ferme_ = true;
        Q_EMIT fermee(QVariant(), false);
    }
}

bool KovraSheet::avecPoignee() const
{
    return options_.showDragHandle.value_or(false);
}

KovraSheet *KovraSheet::ouvrir(QWidget *contexte, const SheetBuilder &builder, const SheetOptions &options)
{
    QWidget *base = contexte ? contexte : Navigateur::racine();
    if (!base)
        return nullptr;
    QWidget *hote = base->window();
    auto *sheet = new KovraSheet(hote, options);
    sheet->focusAvant_ = hote->focusWidget();

    auto *colonne = new QVBoxLayout(sheet->panneau_);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    if (sheet->avecPoignee())
        colonne->addWidget(new PoigneeSheet(sheet->panneau_));
    else if (options.closeButton)
        colonne->addSpacing(int(std::lround(kDecalageSansPoignee)));
    QWidget *contenu = builder ? builder(*sheet) : nullptr;
    if (!contenu)
        contenu = new QWidget;
    contenu->setParent(sheet->panneau_);
    sheet->contenu_ = contenu;
    contenu->installEventFilter(sheet);
    colonne->addWidget(contenu, 1);

    if (options.closeButton) {
        auto *croix = new QToolButton(sheet->panneau_);
        croix->setObjectName(QStringLiteral("croixSheet"));
        croix->setAutoRaise(true);
        croix->setToolTip(kFermer);
        croix->setAccessibleName(kFermer);
        croix->setIcon(Icones::icone(QStringLiteral("close"), KovraTheme::current().onSurfaceVariant));
        croix->setIconSize(QSize(kTailleCroix, kTailleCroix));
        croix->setFixedSize(kTailleCroix + 10, kTailleCroix + 10);
        croix->setCursor(Qt::PointingHandCursor);
        connect(croix, &QToolButton::clicked, sheet, [croix] { fermerDepuis(croix); });
        sheet->croix_ = croix;
    }

    sheet->placer();
    sheet->show();
    sheet->raise();
    // The focus goes to the first control of the sheet, else to the sheet.
    QWidget *premier = nullptr;
    for (QWidget *w = sheet->panneau_->nextInFocusChain(); w && w != sheet->panneau_; w = w->nextInFocusChain()) {
        if (sheet->panneau_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(sheet) &&
            w->isEnabled() && w != sheet->croix_) {
            premier = w;
            break;
        }
    }
    if (premier)
        premier->setFocus(Qt::PopupFocusReason);
    else
        sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

KovraSheet *KovraSheet::de(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *s = qobject_cast<KovraSheet *>(const_cast<QWidget *>(p)))
            return s;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

bool KovraSheet::fermerDepuis(QWidget *w)
{
    if (QWidget *focus = w ? w->window()->focusWidget() : nullptr)
        focus->clearFocus();
    if (KovraSheet *sheet = de(w)) {
        if (sheet->ferme_)
            return false;
        sheet->fermer();
        return true;
    }
    if (auto *dialogue = w ? qobject_cast<QDialog *>(w->window()) : nullptr) {
        dialogue->reject();
        return true;
    }
    return false;
}

void KovraSheet::fermer(std::optional<QVariant> valeur)
{
    if (ferme_)
        return;
    ferme_ = true;
    hide();
    if (focusAvant_)
        focusAvant_->setFocus(Qt::OtherFocusReason);
    Q_EMIT fermee(valeur.value_or(QVariant()), valeur.has_value());
    deleteLater();
}

void KovraSheet::placer()
{
    QWidget *hote = parentWidget();
    if (!hote)
        return;
    setGeometry(hote->rect());
    const int largeur = std::min(hote->width(), kLargeurMax);
    const int maxHauteur = options_.isScrollControlled ? hote->height() : hote->height() * 9 / 16;
    QLayout *layout = panneau_->layout();
    int hauteur = layout && layout->hasHeightForWidth() ? layout->heightForWidth(largeur)
                                                        : (layout ? layout->sizeHint().height() : 0);
    if (options_.isScrollControlled && contenu_ && contenu_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
        hauteur = maxHauteur;
    // A content taller than its height-for-width answer (fields with a
    // minimum height) is not cut at the window's edge.
    if (layout)
        hauteur = std::max(hauteur, layout->minimumSize().height());
    hauteur = std::clamp(hauteur, 1, std::max(1, maxHauteur));
    panneau_->setGeometry((width() - largeur) / 2, height() - hauteur + glisse_, largeur, hauteur);
    if (croix_) {
        croix_->move(largeur - croix_->width() - 2, 0);
        croix_->raise();
    }
}

bool KovraSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placer();
    if (watched == contenu_ && event->type() == QEvent::LayoutRequest)
        placer();
    return QWidget::eventFilter(watched, event);
}

void KovraSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void KovraSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (options_.isDismissible && !panneau_->geometry().contains(event->position().toPoint()))
        fermer();
}

void KovraSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (options_.isDismissible)
            fermer();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool KovraSheet::focusNextPrevChild(bool next)
{
    // Tab stays inside the sheet: the screen under it is out of reach.
    QWidget *depart = window()->focusWidget();
    if (!depart || !isAncestorOf(depart))
        depart = panneau_;
    QWidget *w = depart;
    for (int garde = 0; garde < 10000; ++garde) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == depart)
            break;
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

QCoro::Task<std::optional<QVariant>> showKovraSheet(QWidget *contexte, SheetBuilder builder, SheetOptions options)
{
    KovraSheet *sheet = KovraSheet::ouvrir(contexte, builder, options);
    if (!sheet)
        co_return std::nullopt;
    // The sheet goes away right after closing (or with its window): the
    // wait listens through a carrier that the coroutine keeps.
    auto porteur = std::make_shared<detail::PorteurSheet>();
    QObject::connect(sheet, &KovraSheet::fermee, porteur.get(), [p = porteur.get()](const QVariant &v, bool avec) {
        p->donner(avec ? std::optional<QVariant>(v) : std::nullopt);
    });
    if (!porteur->donne)
        co_await qCoro(porteur.get(), &detail::PorteurSheet::fin);
    co_return porteur->valeur;
}

} // namespace kovra

#include "kovra_sheet.moc"
