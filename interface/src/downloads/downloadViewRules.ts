import { shownTitle, type Title } from '../client/titles';
import { formatFileSize, type DownloadChoice } from './downloadChoices';
import type { DownloadItem } from './downloadManager';
import { DOWNLOAD_BUTTON_TEXTS, DOWNLOAD_CARD_TEXTS } from './texts';

// The download views write every number with Persian digits.
const persianDigits = new Intl.NumberFormat('fa-IR', { useGrouping: false });

export function persianNumber(value: number): string {
  return persianDigits.format(value);
}

export function downloadButtonLabel(episode: number | undefined): string {
  return episode === undefined
    ? DOWNLOAD_BUTTON_TEXTS.filmLabel
    : `${DOWNLOAD_BUTTON_TEXTS.episodeLabelPrefix}${persianNumber(episode)}`;
}

export function sheetTitleLine(title: Title, season: number | undefined, episode: number | undefined): string {
  const name = shownTitle(title);
  if (season === undefined || episode === undefined) return name;
  return `${name}${DOWNLOAD_BUTTON_TEXTS.separator}${DOWNLOAD_BUTTON_TEXTS.seasonPrefix}${persianNumber(season)}${DOWNLOAD_BUTTON_TEXTS.episodeInfix}${persianNumber(episode)}`;
}

export function choiceStatusLine(choice: DownloadChoice, item: DownloadItem | undefined): string {
  if (item?.status === 'completed') return DOWNLOAD_BUTTON_TEXTS.downloaded;
  if (item) return DOWNLOAD_BUTTON_TEXTS.inList;
  return formatFileSize(choice.file.sizeBytes);
}

export function choiceLabel(choice: DownloadChoice): string {
  return `${DOWNLOAD_BUTTON_TEXTS.rowLabelPrefix}${choice.label}${DOWNLOAD_BUTTON_TEXTS.rowLabelInfix}${formatFileSize(choice.file.sizeBytes)}`;
}

export function cardDetailLine(item: DownloadItem): string {
  const { separator } = DOWNLOAD_CARD_TEXTS;
  const where =
    item.type === 'series' && item.season !== undefined && item.episode !== undefined
      ? `${DOWNLOAD_CARD_TEXTS.seasonPrefix}${persianNumber(item.season)}${separator}${DOWNLOAD_CARD_TEXTS.episodePrefix}${persianNumber(item.episode)}`
      : DOWNLOAD_CARD_TEXTS.film;
  return [where, item.quality, item.audioLabel].join(separator);
}

export type StatusTone = 'success' | 'brand' | 'danger';

export function cardStatusLine(item: DownloadItem): { text: string; tone: StatusTone } {
  switch (item.status) {
    case 'completed':
      return { text: DOWNLOAD_CARD_TEXTS.completed, tone: 'success' };
    case 'paused':
      return { text: DOWNLOAD_CARD_TEXTS.paused, tone: 'brand' };
    case 'error':
      return { text: item.error ?? DOWNLOAD_CARD_TEXTS.failed, tone: 'danger' };
    case 'downloading':
      if (item.totalBytes !== null && item.totalBytes > 0) {
        const percent = Math.min(100, Math.round((item.bytesWritten / item.totalBytes) * 100));
        return {
          text: `${persianNumber(percent)}${DOWNLOAD_CARD_TEXTS.percentSign}${DOWNLOAD_CARD_TEXTS.separator}${formatFileSize(item.bytesWritten)}${DOWNLOAD_CARD_TEXTS.of}${formatFileSize(item.totalBytes)}`,
          tone: 'brand',
        };
      }
      if (item.bytesWritten > 0) {
        return { text: `${formatFileSize(item.bytesWritten)}${DOWNLOAD_CARD_TEXTS.writtenSuffix}`, tone: 'brand' };
      }
      return { text: DOWNLOAD_CARD_TEXTS.starting, tone: 'brand' };
  }
}

// Filled share of the progress bar, from 0 to 1; empty while the size is unknown.
export function progressShare(item: DownloadItem): number {
  if (item.totalBytes === null || item.totalBytes <= 0) return 0;
  return Math.min(1, item.bytesWritten / item.totalBytes);
}
