// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/KeyMenu.h"

#include "ui/KeyerDialog.h"

#include "audio/SoundInput.h"
#include "keyer/KeyerSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Whole numbers, as the dialog sets them: the ratio in tenths.
constexpr double kRatioScale = 10;

// lround rounds halves away from zero. For example, a ratio of 3.25 in tenths is 32.5, which gives
// 33.
std::int32_t Whole(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

// Chosen and Show use an action's index as the key::KeySource value, so the captions must stay in
// that enum's order.
constexpr std::array<const char*, 4> kSourceCaptions{
    "&Straight Key on the Serial Port",
    "&Paddle on the Serial Port",
    "Key&board or USB Key Adapter",
    "Sound &Input",
};
// In keyer::Mode's order, for the same reason: the index is cast to and from the mode.
constexpr std::array<const char*, 5> kModeCaptions{
    "Keyer: S&traight", "Keyer: Iambic &A", "Keyer: Iambic &B", "Keyer: &Ultimatic", "Keyer: B&ug",
};

} // namespace

KeyMenu::KeyMenu(QMenuBar& menuBar, QWidget& window, std::function<void()> changed)
    : QObject(&window), window_(window), changed_(std::move(changed)) {
    menu = menuBar.addMenu(QStringLiteral("&Key"));
    // A QActionGroup is exclusive by default, so checking one action unchecks the others. Chosen
    // relies on exactly one action being checked per group.
    sources_ = new QActionGroup(this);
    for (std::size_t i = 0; i < sourceActions.size(); ++i) {
        sourceActions[i] = menu->addAction(QString::fromUtf8(kSourceCaptions[i]));
        sourceActions[i]->setCheckable(true);
        sources_->addAction(sourceActions[i]);
    }
    menu->addSeparator();
    modes_ = new QActionGroup(this);
    for (std::size_t i = 0; i < modeActions.size(); ++i) {
        modeActions[i] = menu->addAction(QString::fromUtf8(kModeCaptions[i]));
        modeActions[i]->setCheckable(true);
        modes_->addAction(modeActions[i]);
    }
    menu->addSeparator();
    keyerSettingsAction = menu->addAction(QStringLiteral("Keyer &Speed…"));
    soundDeviceAction = menu->addAction(QStringLiteral("Sound Input &Device…"));
    // setChecked emits toggled, not triggered, so showing a setup never runs Chosen or marks the
    // menu as used.
    Show(setup_);
    connect(sources_, &QActionGroup::triggered, this, [this] { Chosen(); });
    connect(modes_, &QActionGroup::triggered, this, [this] { Chosen(); });
    connect(keyerSettingsAction, &QAction::triggered, this, [this] { OpenKeyerDialog(); });
    connect(soundDeviceAction, &QAction::triggered, this, [this] { ChooseSoundDevice(); });
}

// used_ lets ToSave return settings from now on, and changed_ hands the new setup to the menu's
// owner.
void KeyMenu::Told() {
    used_ = true;
    changed_();
}

void KeyMenu::Show(const recording::KeySetup& setup) {
    setup_ = setup;
    // The keyer settings go through keyer::Clamped before the actions or the dialog see them. This
    // also covers values restored from storage unchecked.
    setup_.keyer = keyer::Clamped(setup.keyer);
    sourceActions[static_cast<std::size_t>(setup_.source)]->setChecked(true);
    modeActions[static_cast<std::size_t>(setup_.keyer.mode)]->setChecked(true);
    EnableModes();
}

void KeyMenu::Chosen() {
    // Both groups are read back whichever one fired, so choosing a source keeps the mode, and
    // choosing a mode keeps the source.
    for (std::size_t i = 0; i < sourceActions.size(); ++i)
        if (sourceActions[i]->isChecked())
            setup_.source = static_cast<key::KeySource>(i);
    for (std::size_t i = 0; i < modeActions.size(); ++i)
        if (modeActions[i]->isChecked())
            setup_.keyer.mode = static_cast<keyer::Mode>(i);
    EnableModes();
    Told();
}

// The mode stays in setup_ while disabled, and it shows again once a paddle source is chosen.
void KeyMenu::EnableModes() {
    // A straight key has no paddles to key.
    const bool paddles = key::HasPaddles(setup_.source);
    for (QAction* mode : modeActions)
        mode->setEnabled(paddles);
    keyerSettingsAction->setEnabled(paddles);
}

void KeyMenu::ChooseSoundDevice() {
    QStringList names{QStringLiteral("(the default input)")};
    for (const std::string& name : audio::SoundInput::DeviceNames())
        names.push_back(QString::fromStdString(name));
    // A stored device that is no longer listed gives -1, so the max with 0 preselects the default
    // entry.
    const auto current = names.indexOf(QString::fromStdString(setup_.soundDevice));
    bool chosen = false;
    const QString name =
        QInputDialog::getItem(&window_, QStringLiteral("Sound Input Device"),
                              QStringLiteral("The input the tone is heard on:"), names,
                              std::max<qsizetype>(0, current), false, &chosen);
    // Cancelling leaves the setup and used_ as they were.
    if (!chosen)
        return;
    // The first entry stands for the default input and is kept as an empty name.
    setup_.soundDevice = name == names.front() ? std::string() : name.toStdString();
    Told();
}

void KeyMenu::OpenKeyerDialog() {
    // The dialog is made once, as the window's child, so the accepted handler is connected only
    // once and Told runs once per acceptance.
    if (!dialog_) {
        dialog_ = new KeyerDialog(&window_);
        connect(dialog_, &QDialog::accepted, this, [this] {
            // The mode stays as the menu has it now.
            const keyer::Mode mode = setup_.keyer.mode;
            setup_.keyer = dialog_->Settings();
            setup_.keyer.mode = mode;
            Told();
        });
    }
    dialog_->Show(setup_.keyer);
    // open() shows the dialog window-modally and returns at once; the work happens in the accepted
    // handler.
    dialog_->open();
}

// The settings a default KeySetup would store, in the same whole-number form as ToSave: a ratio of
// 3.0 is stored as 30.
settings::KeySection KeyMenu::StoredDefaults() {
    const recording::KeySetup setup;
    settings::KeySection defaults;
    defaults.wpm = Whole(setup.keyer.wpm);
    defaults.weight = Whole(setup.keyer.weightPct);
    defaults.ratio10 = Whole(setup.keyer.dahDitRatio * kRatioScale);
    return defaults;
}

void KeyMenu::Restore(const settings::KeySection& stored) {
    recording::KeySetup setup;
    // A name that matches no source or mode keeps the default.
    setup.source = key::KeySourceNamed(stored.source).value_or(setup.source);
    setup.keyer.mode = keyer::ModeNamed(stored.mode).value_or(setup.keyer.mode);
    setup.keyer.wpm = stored.wpm;
    setup.keyer.weightPct = stored.weight;
    // For example, a stored 30 gives a ratio of 3.0. Show then clamps whatever was stored.
    setup.keyer.dahDitRatio = stored.ratio10 / kRatioScale;
    setup.soundDevice = stored.device;
    // Restoring does not set used_, so settings that were only read back are not written out
    // again.
    Show(setup);
}

std::optional<settings::KeySection> KeyMenu::ToSave() const {
    // Until the user changes something through the menu, nothing is saved.
    if (!used_)
        return std::nullopt;
    const recording::KeySetup& setup = setup_;
    settings::KeySection stored;
    stored.source = std::string(key::NameOf(setup.source));
    stored.mode = std::string(keyer::NameOf(setup.keyer.mode));
    stored.wpm = Whole(setup.keyer.wpm);
    stored.weight = Whole(setup.keyer.weightPct);
    stored.ratio10 = Whole(setup.keyer.dahDitRatio * kRatioScale);
    stored.device = setup.soundDevice;
    return stored;
}

} // namespace ui
