#pragma once
// A round help button. Its one action, opening the help sheet, belongs to
// whoever listens to clicked().
#include <QToolButton>

namespace kovra {

class HelpButton : public QToolButton
{
    Q_OBJECT
public:
    static inline const QString kAccessibleName = QStringLiteral("Aide et informations sur l'application");
    static constexpr int kSide = 44;

    explicit HelpButton(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
};

} // namespace kovra
