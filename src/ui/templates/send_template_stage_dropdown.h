#pragma once
// The stage drop-down of the send-template sheet: a dense outlined field
// across the width, with an optional label above it, whose first entry
// (`noneLabel`, also the hint) means "none" and is followed by one entry
// per option. It shows the option equal to `value`, else the first entry:
// a stage given before the stages are read (the inbox's filter) shows
// `noneLabel` until the options hold it, then shows itself. A choice calls
// `onChanged` with the option, or with none for the first entry.
//
// The sheet uses it for the audience stage ("Tous les contacts"), the
// audience branch ("Toutes les succursales") and the stage to put the
// recipients in ("Ne pas changer d'étape").
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

namespace kovra {

class StageDropdown : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const std::optional<QString> &)>;

    StageDropdown(QStringList options, std::optional<QString> value, QString noneLabel,
                  std::optional<QString> label, OnChanged onChanged, QWidget *parent = nullptr);

    const QStringList &options() const { return options_; }
    const std::optional<QString> &value() const { return value_; }
    const QString &noneLabel() const { return noneLabel_; }
    const std::optional<QString> &label() const { return label_; }
    void setOptions(QStringList options);
    void setValue(std::optional<QString> value);

    // The entry shown: 0 for `noneLabel`, i + 1 for option i.
    int selectedIndex() const;
    // What the user's choice of an entry does.
    void choose(int index);
    QComboBox *combo() const { return combo_; }

private:
    void build();

    QStringList options_;
    std::optional<QString> value_;
    QString noneLabel_;
    std::optional<QString> label_;
    OnChanged onChanged_;
    QComboBox *combo_ = nullptr;
};

} // namespace kovra
