#pragma once
// The honest stand-in of a screen whose module comes with a later version:
// the screen's app bar (title, workspace, navigation menu inside the bar,
// back arrow when pushed) over a short French note naming the module. The
// home shell and the navigation menu open it for every screen that is not
// built yet, so that each tab and entry leads somewhere that says so.
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace kovra {

class KovraAppBar;

class EcranAVenir : public QWidget
{
    Q_OBJECT
public:
    // `titre`: the screen's name; `module`: the module that will bring it.
    EcranAVenir(const QString &titre, const QString &module, std::optional<bool> retour = std::nullopt,
                QWidget *parent = nullptr);

    KovraAppBar *appBar() const { return bar_; }
    const QString &module() const { return module_; }
    // The sentence shown under the title.
    QString note() const;
    // Adds a widget under the note (an action the screen already offers).
    void ajouter(QWidget *widget);

private:
    KovraAppBar *bar_ = nullptr;
    QVBoxLayout *contenu_ = nullptr;
    QString module_;
};

} // namespace kovra
