#include "ui/templates/send_template_stage_dropdown.h"

#include "ui/common/typo.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovra {

StageDropdown::StageDropdown(QStringList options, std::optional<QString> value, QString noneLabel,
                             std::optional<QString> label, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), value_(std::move(value)), noneLabel_(std::move(noneLabel)),
      label_(std::move(label)), onChanged_(std::move(onChanged))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    if (label_) {
        // The label of the form fields' decoration, so that every field of a sheet reads alike.
        auto *l = new QLabel(*label_);
        l->setObjectName(QStringLiteral("libelleListe"));
        l->setFont(policeDeTaille(l->font(), 13, QFont::DemiBold));
        colonne->addWidget(l);
    }
    combo_ = new QComboBox;
    combo_->setMinimumHeight(36);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    combo_->setPlaceholderText(noneLabel_);
    colonne->addWidget(combo_);
    connect(combo_, &QComboBox::activated, this, [this](int index) { choose(index); });
    build();
}

void StageDropdown::setOptions(QStringList options)
{
    options_ = std::move(options);
    build();
}

void StageDropdown::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    build();
}

int StageDropdown::selectedIndex() const
{
    if (!value_)
        return 0;
    const int i = int(options_.indexOf(*value_));
    return i < 0 ? 0 : i + 1;
}

void StageDropdown::choose(int index)
{
    if (index < 0 || index > options_.size())
        return;
    value_ = index == 0 ? std::nullopt : std::optional<QString>(options_.at(index - 1));
    build();
    if (onChanged_)
        onChanged_(value_);
}

void StageDropdown::build()
{
    const QSignalBlocker bloque(combo_);
    combo_->clear();
    combo_->addItem(noneLabel_);
    for (const QString &o : options_)
        combo_->addItem(o, o);
    combo_->setCurrentIndex(selectedIndex());
}

} // namespace kovra
