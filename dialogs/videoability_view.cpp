// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "videoability_view.h"
#include "ui_videoability_view.h"

#include "format_names.h"

#include <QCloseEvent>
#include <QTextCursor>

VideoAbiltiy_view::VideoAbiltiy_view(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::VideoAbiltiy_view)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());
    ui->plainTextEdit_videoability->setReadOnly(true);
    // The columns line up only in a fixed-pitch face; fall back to one where NSimSun is missing.
    QFont font = ui->plainTextEdit_videoability->font();
    font.setFamilies({ font.family(), QStringLiteral("NSimSun"), QStringLiteral("monospace") });
    font.setStyleHint(QFont::TypeWriter);
    ui->plainTextEdit_videoability->setFont(font);
    lower();
}

VideoAbiltiy_view::~VideoAbiltiy_view()
{
    delete ui;
}

void VideoAbiltiy_view::ability_show(DeviceHandle h)
{
    handle = h;
    show();
    ability_refresh();
}

void VideoAbiltiy_view::appendLine(const QString &line)
{
    QPlainTextEdit *text = ui->plainTextEdit_videoability;
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(line);
}

void VideoAbiltiy_view::ability_refresh()
{
    if (!isVisible())
        return;
    ui->plainTextEdit_videoability->clear();
    if (ZOQ_HOX_Video_GetAbility(handle, &ability) != 0)
        return;

    for (int i = 0; i < ZOQ_MAX_FORMATS; ++i) {
        const VideoFormatAbility &f = ability.formats[i];
        if (f.format == ZOQ_FORMAT_NONE)
            break;
        // Untranslated, the lines are exactly "No.%-2d : %s\n" and "\t%-2d %4dx%-4d : maxfps : %-4ufps\n".
        const char *name = zoq_format_name(f.format);
        appendLine(tr("No.%1 : %2").arg(QString::number(i + 1).leftJustified(2), QLatin1String(name ? name : "unknown"))
            + QLatin1Char('\n'));
        for (int j = 0; j < ZOQ_MAX_RESOLUTIONS; ++j) {
            const ResolutionAbility &r = f.resolutions[j];
            if (r.resolution == 0)
                break;
            int32_t width = 0;
            int32_t height = 0;
            ZOQ_Video_AnalysisResolu(r.resolution, &width, &height);
            // maxFps is unsigned: a huge rate does not print as negative.
            appendLine(QLatin1Char('\t')
                + tr("%1 %2x%3 : maxfps : %4fps")
                      .arg(QString::number(j + 1).leftJustified(2), QString::number(width).rightJustified(4),
                          QString::number(height).leftJustified(4), QString::number(r.maxFps).leftJustified(4))
                + QLatin1Char('\n'));
        }
    }
}

void VideoAbiltiy_view::closeEvent(QCloseEvent *event)
{
    hide();
    event->accept();
}
