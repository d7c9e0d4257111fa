// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/TargetView.h"

#include "practice/ScoreFigures.h"
#include "practice/TargetText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace practiceview {

namespace {

// Large enough to read at arm's length while keying.
constexpr int kTargetPixelSize = 22;
// A drill may be long; the view shows the stretch the learner is at, this
// many characters before the last one keyed and as many more after it as a
// screen holds, so colouring it stays cheap however long the drill.
constexpr std::size_t kShownBefore = 200;
// With the last keyed character at 500 the view covers 300 up to 1300; at 150 it covers 0 up to
// 1000, cut at the target's end.
constexpr std::size_t kShownAfter = 800;

// NotKeyed, and any value the switch does not list, falls through to the grey below.
const char* ColourOf(practice::Verdict verdict) {
    switch (verdict) {
    case practice::Verdict::Right:
        return "#1a7f37";
    case practice::Verdict::Wrong:
        return "#cf222e";
    case practice::Verdict::NotKeyed:
        break;
    }
    return "#8c959f";
}

// Escaping keeps characters such as < and & in the target from being read as markup by the
// rich-text label.
QString Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// The target's characters with their verdicts, runs of one verdict in one
// span; characters beyond the score count as not keyed.
QString Coloured(const practice::Target& target, const std::vector<practice::Verdict>& verdicts) {
    const std::size_t count = target.characters.size();
    // If nothing is keyed, lastKeyed stays 0 and the view starts at the target's beginning.
    std::size_t lastKeyed = 0;
    for (std::size_t i = 0; i < std::min(count, verdicts.size()); ++i)
        if (verdicts[i] != practice::Verdict::NotKeyed)
            lastKeyed = i;
    const std::size_t from = lastKeyed > kShownBefore ? lastKeyed - kShownBefore : 0;
    const std::size_t to = std::min(count, from + kShownBefore + kShownAfter);

    QString html;
    // The leading ellipsis shows that the text before the window is cut.
    if (from > 0)
        html += QStringLiteral("… ");
    // The verdict of the span left open, or empty when none is open.
    std::optional<practice::Verdict> open;
    for (std::size_t i = from; i < to; ++i) {
        const practice::TargetCharacter& character = target.characters[i];
        const practice::Verdict verdict =
            i < verdicts.size() ? verdicts[i] : practice::Verdict::NotKeyed;
        // Each word closes the open span and starts after a space, so a span never crosses a word;
        // i > from avoids a leading space.
        if (character.startsWord && i > from) {
            if (open)
                html += QStringLiteral("</span>");
            open.reset();
            html += QStringLiteral(" ");
        }
        // This is true both when no span is open and when the verdict differs from the open one.
        if (open != verdict) {
            if (open)
                html += QStringLiteral("</span>");
            // Wrong is also underlined, so it differs from right without colour.
            html += QStringLiteral("<span style=\"color:%1;%2\">")
                        .arg(QString::fromLatin1(ColourOf(verdict)),
                             verdict == practice::Verdict::Wrong
                                 ? QStringLiteral("text-decoration:underline;")
                                 : QString());
            open = verdict;
        }
        html += Escaped(character.text);
    }
    if (open)
        html += QStringLiteral("</span>");
    if (to < count)
        html += QStringLiteral(" …");
    return html;
}

} // namespace

TargetView::TargetView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("targetView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    text = new QLabel(this);
    text->setObjectName(QStringLiteral("targetText"));
    // A fixed-pitch system font lines the characters up; only its pixel size is changed.
    QFont type = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    type.setPixelSize(kTargetPixelSize);
    text->setFont(type);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("targetNote"));
    note->setWordWrap(true);
    column->addWidget(note);
}

// The target is kept so ShowScore can read it again; empty verdicts show all of it grey.
void TargetView::SetTarget(const std::string& target, const std::string& about) {
    target_ = target;
    about_ = about;
    text->setText(Coloured(practice::ReadTarget(target_), {}));
    SetNote(QString::fromStdString(about_) +
            QStringLiteral(" F5 records, F4 stops and scores, F8 scores now."));
}

// Each ScoredCharacter's verdict is taken by position as the verdict of the target character at
// the same index.
void TargetView::ShowScore(const practice::Score& score) {
    std::vector<practice::Verdict> verdicts;
    verdicts.reserve(score.characters.size());
    for (const practice::ScoredCharacter& character : score.characters)
        verdicts.push_back(character.verdict);
    text->setText(Coloured(practice::ReadTarget(target_), verdicts));
    // The note compares right characters with all keyed characters, not with the target's length.
    const int right = practice::RightCharacters(score);
    SetNote(QString::fromStdString(about_) +
            QStringLiteral(" %1 of %2 keyed right so far.").arg(right).arg(score.keyedCharacters));
}

void TargetView::SetNote(const QString& line) {
    note->setText(line);
}

// Returns the label's current rich text, which SetTarget or ShowScore last set.
QString TargetView::ShownHtml() const {
    return text->text();
}

QString TargetView::Note() const {
    return note->text();
}

} // namespace practiceview
