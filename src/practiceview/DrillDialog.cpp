// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/DrillDialog.h"

#include "practice/DrillMaterial.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace practiceview {

namespace {

// The order of kKindCaptions is the order of the kind list. Each kind is stored as int item data,
// which Recipe and Load read back.
struct KindCaption {
    practice::DrillKind kind;
    const char* caption;
};

constexpr KindCaption kKindCaptions[] = {
    {practice::DrillKind::Koch, "Koch lesson"},
    {practice::DrillKind::Groups, "Random groups"},
    {practice::DrillKind::Words, "Common words"},
    {practice::DrillKind::Calls, "Call signs"},
    {practice::DrillKind::Numbers, "Numbers"},
    {practice::DrillKind::QCodes, "Q codes and abbreviations"},
    {practice::DrillKind::Prosigns, "Prosigns"},
    {practice::DrillKind::Qso, "A short contact"},
    {practice::DrillKind::Weakest, "My weakest characters"},
    {practice::DrillKind::Text, "A text of my own"},
};

// kSetCaptions and kSets are parallel: a row of setList is an index into kSets, so the two must
// keep the same length and order.
constexpr const char* kSetCaptions[] = {"Letters", "Figures", "Letters and figures"};
constexpr practice::GroupCharacters kSets[] = {practice::GroupCharacters::Letters,
                                               practice::GroupCharacters::Figures,
                                               practice::GroupCharacters::Both};

// Seeds shown in a spin box, which holds an int.
constexpr std::uint64_t kSeedLimit = std::numeric_limits<int>::max();

// Lesson n lists the first n+1 Koch characters, separated by spaces, stopping at the end of
// kKochOrder. trimmed() drops the trailing space, and a negative lesson gives an empty string.
QString LessonCharacters(int lesson) {
    QString characters;
    for (int i = 0; i <= lesson && i < static_cast<int>(practice::kKochOrder.size()); ++i)
        characters +=
            QString::fromUtf8(
                practice::kKochOrder[static_cast<std::size_t>(i)].data(),
                static_cast<qsizetype>(practice::kKochOrder[static_cast<std::size_t>(i)].size())) +
            QLatin1Char(' ');
    return characters.trimmed();
}

} // namespace

// A row's caption whose shortcut goes to a control inside the row.
QLabel* DrillDialog::Caption(const QString& text, QWidget* buddy) {
    // The caption is owned by the dialog, and its & shortcut moves focus to the buddy control.
    auto* caption = new QLabel(text, this);
    caption->setBuddy(buddy);
    return caption;
}

std::uint64_t FreshSeed() {
    // bounded's upper bound is exclusive, so the seed falls in 0..INT_MAX, which is the whole
    // range of seedBox.
    return QRandomGenerator::global()->bounded(static_cast<quint64>(kSeedLimit) + 1);
}

// Widgets are built, then start is loaded before any change signal is connected, so loading does
// not remake the drill once per field. A single Remake at the end fills the preview.
DrillDialog::DrillDialog(const practice::DrillRecipe& start, const std::string& weakest,
                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("drillDialog"));
    setWindowTitle(QStringLiteral("New Drill"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    kindList = new QComboBox(this);
    for (const KindCaption& kind : kKindCaptions) {
        kindList->addItem(QString::fromLatin1(kind.caption), static_cast<int>(kind.kind));
        // The tooltip comes from the DrillKinds entry of the same kind; a kind with no entry gets
        // no tooltip.
        for (const practice::DrillKindName& named : practice::DrillKinds())
            if (named.kind == kind.kind)
                kindList->setItemData(
                    kindList->count() - 1,
                    QString::fromUtf8(named.what.data(), static_cast<qsizetype>(named.what.size())),
                    Qt::ToolTipRole);
    }
    form->addRow(QStringLiteral("&Kind:"), kindList);

    auto* lessonRow = new QHBoxLayout;
    lessonBox = new QSpinBox(this);
    lessonBox->setRange(practice::kFirstKochLesson, practice::kLastKochLesson);
    lessonCharacters = new QLabel(this);
    lessonCharacters->setWordWrap(true);
    lessonRow->addWidget(lessonBox);
    lessonRow->addWidget(lessonCharacters, 1);
    form->addRow(Caption(QStringLiteral("&Lesson:"), lessonBox), lessonRow);

    setList = new QComboBox(this);
    for (const char* caption : kSetCaptions)
        setList->addItem(QString::fromLatin1(caption));
    form->addRow(QStringLiteral("C&haracters:"), setList);

    // Load later replaces this text only when the recipe carries weak characters of its own.
    weakEdit = new QLineEdit(QString::fromStdString(weakest), this);
    weakEdit->setPlaceholderText(QStringLiteral("the characters to practise, e.g. QK1"));
    form->addRow(QStringLiteral("&Weakest:"), weakEdit);

    textEdit = new QPlainTextEdit(this);
    textEdit->setPlaceholderText(QStringLiteral("type or paste the text to key"));
    textEdit->setMaximumHeight(70);
    form->addRow(QStringLiteral("&Text:"), textEdit);

    auto* lengthRow = new QHBoxLayout;
    // Both radio buttons are children of the dialog, so Qt makes them exclusive: checking one
    // clears the other.
    byCharacters = new QRadioButton(QStringLiteral("&Characters"), this);
    charactersBox = new QSpinBox(this);
    charactersBox->setRange(1, practice::kMostDrillCharacters);
    byMinutes = new QRadioButton(QStringLiteral("&Minutes"), this);
    minutesBox = new QDoubleSpinBox(this);
    minutesBox->setRange(practice::kShortestDrillMinutes, practice::kMostDrillMinutes);
    minutesBox->setDecimals(2);
    wpmBox = new QSpinBox(this);
    wpmBox->setRange(static_cast<int>(practice::kSlowestDrillWpm),
                     static_cast<int>(practice::kFastestDrillWpm));
    wpmBox->setSuffix(QStringLiteral(" WPM"));
    lengthRow->addWidget(byCharacters);
    lengthRow->addWidget(charactersBox);
    lengthRow->addWidget(byMinutes);
    lengthRow->addWidget(minutesBox);
    lengthRow->addWidget(new QLabel(QStringLiteral("at"), this));
    lengthRow->addWidget(wpmBox);
    form->addRow(QStringLiteral("Length:"), lengthRow);

    auto* seedRow = new QHBoxLayout;
    seedBox = new QSpinBox(this);
    seedBox->setRange(0, static_cast<int>(kSeedLimit));
    auto* newSeed = new QPushButton(QStringLiteral("&New seed"), this);
    // Without this, Enter pressed while the button has focus would draw a new seed instead of
    // pressing OK.
    newSeed->setAutoDefault(false);
    seedRow->addWidget(seedBox, 1);
    seedRow->addWidget(newSeed);
    form->addRow(Caption(QStringLiteral("&Seed:"), seedBox), seedRow);

    preview = new QPlainTextEdit(this);
    preview->setObjectName(QStringLiteral("drillPreview"));
    preview->setReadOnly(true);
    preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    column->addWidget(preview, 1);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, 460);

    // Nothing is connected yet, so this fills the controls without a call to Remake.
    Load(start);
    const auto remake = [this] {
        Remake();
    };
    connect(kindList, &QComboBox::currentIndexChanged, this, remake);
    connect(lessonBox, &QSpinBox::valueChanged, this, remake);
    connect(setList, &QComboBox::currentIndexChanged, this, remake);
    connect(weakEdit, &QLineEdit::textChanged, this, remake);
    connect(textEdit, &QPlainTextEdit::textChanged, this, remake);
    connect(byCharacters, &QRadioButton::toggled, this, remake);
    connect(charactersBox, &QSpinBox::valueChanged, this, remake);
    connect(minutesBox, &QDoubleSpinBox::valueChanged, this, remake);
    connect(wpmBox, &QSpinBox::valueChanged, this, remake);
    connect(seedBox, &QSpinBox::valueChanged, this, remake);
    connect(newSeed, &QPushButton::clicked, this,
            [this] { seedBox->setValue(static_cast<int>(FreshSeed())); });
    Remake();
}

// A kind or character set that matches no row leaves the list at its current row. A recipe with no
// minutes still shows 2 in minutesBox but selects the length by characters. The seed is reduced
// modulo INT_MAX+1 so that it fits the spin box.
void DrillDialog::Load(const practice::DrillRecipe& recipe) {
    for (int i = 0; i < kindList->count(); ++i)
        if (kindList->itemData(i).toInt() == static_cast<int>(recipe.kind))
            kindList->setCurrentIndex(i);
    lessonBox->setValue(recipe.lesson);
    for (int i = 0; i < static_cast<int>(std::size(kSets)); ++i)
        if (kSets[i] == recipe.groupCharacters)
            setList->setCurrentIndex(i);
    if (!recipe.weak.empty())
        weakEdit->setText(QString::fromStdString(recipe.weak));
    textEdit->setPlainText(QString::fromStdString(recipe.typed));
    charactersBox->setValue(recipe.length.characters);
    minutesBox->setValue(recipe.length.minutes > 0 ? recipe.length.minutes : 2);
    wpmBox->setValue(static_cast<int>(recipe.length.wpm));
    (recipe.length.minutes > 0 ? byMinutes : byCharacters)->setChecked(true);
    seedBox->setValue(static_cast<int>(recipe.seed % (kSeedLimit + 1)));
}

practice::DrillRecipe DrillDialog::Recipe() const {
    practice::DrillRecipe recipe;
    recipe.kind = static_cast<practice::DrillKind>(kindList->currentData().toInt());
    recipe.lesson = lessonBox->value();
    // std::max guards against index -1 when no row is current.
    recipe.groupCharacters = kSets[std::max(0, setList->currentIndex())];
    recipe.weak = weakEdit->text().toStdString();
    recipe.typed = textEdit->toPlainText().toStdString();
    recipe.seed = static_cast<std::uint64_t>(seedBox->value());
    recipe.length.characters = charactersBox->value();
    // Minutes of 0 mean the length is counted in characters, which is how Load reads it back.
    recipe.length.minutes = byMinutes->isChecked() ? minutesBox->value() : 0;
    recipe.length.wpm = wpmBox->value();
    return recipe;
}

// Only the controls the chosen kind and length mode use are enabled. The drill is then made again,
// and OK is enabled only when MakeDrill returns a drill, otherwise its refusal fills the preview.
void DrillDialog::Remake() {
    const practice::DrillRecipe recipe = Recipe();
    const bool koch = recipe.kind == practice::DrillKind::Koch;
    lessonBox->setEnabled(koch);
    lessonCharacters->setText(LessonCharacters(recipe.lesson));
    setList->setEnabled(recipe.kind == practice::DrillKind::Groups);
    weakEdit->setEnabled(recipe.kind == practice::DrillKind::Weakest);
    textEdit->setEnabled(recipe.kind == practice::DrillKind::Text);
    charactersBox->setEnabled(!byMinutes->isChecked());
    minutesBox->setEnabled(byMinutes->isChecked());
    wpmBox->setEnabled(byMinutes->isChecked());

    std::string refusal;
    drill_ = practice::MakeDrill(recipe, refusal);
    preview->setPlainText(QString::fromStdString(drill_ ? drill_->text : refusal));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(drill_.has_value());
}

} // namespace practiceview
