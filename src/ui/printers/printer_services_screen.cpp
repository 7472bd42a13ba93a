#include "ui/printers/printer_services_screen.h"

#include "services/marque_app.h"
#include "theme/kovra_theme.h"
#include "ui/common/forms/form_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

QString PrinterServicesScreen::titre()
{
    return MarqueApp::instance().nom() + QStringLiteral(" Printer Services");
}

PrinterServicesScreen::PrinterServicesScreen(const QString &, QWidget *parent)
    : QWidget(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *barre = new QFrame(this);
    barre->setProperty("kovraRole", QStringLiteral("topBar"));
    barre->setFixedHeight(56);
    auto *ligne = new QHBoxLayout(barre);
    auto *retour = new QToolButton(barre);
    retour->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    auto *titreLabel = new QLabel(titre(), barre);
    titreLabel->setProperty("kovraRole", QStringLiteral("topBarTitle"));
    ligne->addWidget(retour);
    ligne->addWidget(titreLabel, 1);
    colonne->addWidget(barre);
    auto *texte = new QLabel(QStringLiteral("L'installation et le test des imprimantes thermiques, et le choix de la "
                                            "largeur du rouleau, arrivent avec le module d'impression."),
                             this);
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    texte->setContentsMargins(32, 32, 32, 32);
    texte->setStyleSheet(
        QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    colonne->addWidget(texte, 1);
    connect(retour, &QToolButton::clicked, this, &PrinterServicesScreen::fermeture);
}

} // namespace kovra
