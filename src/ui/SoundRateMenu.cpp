// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/SoundRateMenu.h"

#include "render/RenderPlan.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace ui {

namespace {
// The rates listed in the menu, in this order. Show appends a rate read from the settings that is
// not among them.
constexpr int kOfferedRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
}

SoundRateMenu::SoundRateMenu(QMenu& parent) : QObject(&parent), rate_(render::kDefaultRate) {
    menu = parent.addMenu(QStringLiteral("Sound &Rate"));
    rates_ = new QActionGroup(this);
    for (const int rate : kOfferedRates)
        AddRate(rate);
    // Checks the default rate's action. Only the group's triggered signal below sets changed_, so
    // this first check does not count as a choice.
    Show(rate_);
    changed_ = false;
    connect(rates_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        // The action's data holds the rate in Hz, set by AddRate.
        rate_ = chosen->data().toInt();
        changed_ = true;
    });
}

QAction* SoundRateMenu::AddRate(int rate) {
    QAction* action = menu->addAction(QString::number(rate) + QStringLiteral(" Hz"));
    action->setCheckable(true);
    action->setData(rate);
    rates_->addAction(action);
    rateActions.push_back(action);
    return action;
}

void SoundRateMenu::Show(int rate) {
    // Rates that RenderRateFor maps to 0 are ignored, so both the checked action and rate_ stay as
    // they were.
    if (render::RenderRateFor(rate) == 0)
        return;
    const auto shown = std::find_if(rateActions.begin(), rateActions.end(),
                                    [rate](QAction* action) { return action->data() == rate; });
    (shown != rateActions.end() ? *shown : AddRate(rate))->setChecked(true);
    rate_ = rate;
}

} // namespace ui
