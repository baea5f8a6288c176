import { DownloadSimple, Pause, Play, Trash } from '@phosphor-icons/react';
import { useState } from 'react';
import type { DownloadItem } from '../../downloads/downloadManager';
import { pauseDownload, removeDownload, resumeDownload } from '../../downloads/downloadManager';
import { cardDetailLine, cardStatusLine, progressShare, type StatusTone } from '../../downloads/downloadViewRules';
import { DOWNLOAD_CARD_TEXTS } from '../../downloads/texts';
import { showAlert } from '../../shell/alert';
import { CoverImage } from '../../shell/CoverImage';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';

const TONE_COLOURS: Record<StatusTone, string> = {
  success: colors.success,
  brand: colors.brandLight,
  danger: colors.danger,
};

const TWO_LINES = {
  display: '-webkit-box',
  WebkitLineClamp: 2,
  WebkitBoxOrient: 'vertical',
  overflow: 'hidden',
} as const;

const ACTION = {
  minWidth: 46,
  minHeight: 46,
  boxSizing: 'border-box',
  borderRadius: radius.control,
  border: `1px solid ${colors.border}`,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  gap: spacing.xs,
} as const;

function showActionFailure(failure: unknown) {
  const message = failure instanceof Error && failure.message ? failure.message : '';
  showAlert(DOWNLOAD_CARD_TEXTS.actionFailedTitle, message || DOWNLOAD_CARD_TEXTS.actionFailedFallback);
}

function confirmRemoval(item: DownloadItem) {
  showAlert(DOWNLOAD_CARD_TEXTS.deleteTitle, DOWNLOAD_CARD_TEXTS.deleteMessage, [
    { text: DOWNLOAD_CARD_TEXTS.cancel, style: 'cancel' },
    {
      text: DOWNLOAD_CARD_TEXTS.delete,
      style: 'destructive',
      onPress: () => void removeDownload(item.id).catch(showActionFailure),
    },
  ]);
}

export function DownloadCard({ item }: { item: DownloadItem }) {
  const { push } = useNavigationActions();
  const [working, setWorking] = useState(false);
  const status = cardStatusLine(item);
  const downloading = item.status === 'downloading';

  const toggle = async () => {
    setWorking(true);
    try {
      await (downloading ? pauseDownload(item.id) : resumeDownload(item.id));
    } catch (failure) {
      showActionFailure(failure);
    } finally {
      setWorking(false);
    }
  };

  return (
    <article
      style={{
        padding: spacing.sm,
        borderRadius: radius.card,
        border: `1px solid ${colors.border}`,
        background: colors.surface,
        display: 'flex',
        flexDirection: 'column',
        gap: spacing.sm,
      }}
    >
      <div style={{ display: 'flex', gap: spacing.sm }}>
        {/* Without a connection the poster may not load; the box with its icon shows instead. */}
        <div
          style={{
            position: 'relative',
            width: 84,
            height: 118,
            flexShrink: 0,
            overflow: 'hidden',
            borderRadius: radius.sm,
            background: colors.elevated,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <DownloadSimple size={26} color={colors.muted} aria-hidden="true" />
          {item.posterUrl ? <CoverImage key={item.posterUrl} url={item.posterUrl} /> : null}
        </div>
        <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: spacing.xxs }}>
          <h2
            dir="auto"
            style={{ ...TWO_LINES, margin: 0, fontFamily: fonts.bold, fontSize: type.base, fontWeight: 'normal' }}
          >
            {item.title}
          </h2>
          <p style={{ ...TWO_LINES, margin: 0, color: colors.muted, fontFamily: fonts.regular, fontSize: type.body }}>
            {cardDetailLine(item)}
          </p>
          <p
            style={{
              ...TWO_LINES,
              margin: 0,
              color: TONE_COLOURS[status.tone],
              fontFamily: fonts.regular,
              fontSize: type.body,
            }}
          >
            {status.text}
          </p>
          {downloading || item.status === 'paused' ? (
            <div
              role="progressbar"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(progressShare(item) * 100)}
              aria-label={item.title}
              style={{
                height: 5,
                marginTop: spacing.xxs,
                borderRadius: radius.pill,
                background: colors.elevated,
                overflow: 'hidden',
              }}
            >
              <div
                style={{
                  width: `${progressShare(item) * 100}%`,
                  height: '100%',
                  borderRadius: radius.pill,
                  background: colors.brandLight,
                }}
              />
            </div>
          ) : null}
        </div>
      </div>
      <div style={{ display: 'flex', gap: spacing.xs }}>
        {item.status === 'completed' ? (
          <Pressable
            aria-label={`${DOWNLOAD_CARD_TEXTS.playOfflineLabelPrefix}${item.title}`}
            onPress={() => push('offline-player', { id: item.id })}
            style={({ pressed }) => ({ ...ACTION, flex: 1, background: colors.brand, opacity: pressed ? 0.75 : 1 })}
          >
            <Play size={18} weight="fill" color={colors.text} aria-hidden="true" />
            <span style={{ fontFamily: fonts.bold, color: colors.text }}>{DOWNLOAD_CARD_TEXTS.playOffline}</span>
          </Pressable>
        ) : (
          <Pressable
            aria-label={downloading ? DOWNLOAD_CARD_TEXTS.pauseLabel : DOWNLOAD_CARD_TEXTS.resumeLabel}
            disabled={working}
            onPress={() => void toggle()}
            style={({ pressed }) => ({
              ...ACTION,
              flex: 1,
              background: colors.brand,
              opacity: pressed || working ? 0.75 : 1,
            })}
          >
            {downloading ? (
              <Pause size={18} weight="fill" color={colors.text} aria-hidden="true" />
            ) : (
              <Play size={18} weight="fill" color={colors.text} aria-hidden="true" />
            )}
            <span style={{ fontFamily: fonts.bold, color: colors.text }}>
              {working
                ? DOWNLOAD_CARD_TEXTS.working
                : downloading
                  ? DOWNLOAD_CARD_TEXTS.pause
                  : DOWNLOAD_CARD_TEXTS.resume}
            </span>
          </Pressable>
        )}
        <Pressable
          aria-label={`${DOWNLOAD_CARD_TEXTS.deleteLabelPrefix}${item.title}`}
          onPress={() => confirmRemoval(item)}
          style={({ pressed }) => ({ ...ACTION, width: 46, background: colors.surface, opacity: pressed ? 0.75 : 1 })}
        >
          <Trash size={20} color={colors.danger} aria-hidden="true" />
        </Pressable>
      </div>
    </article>
  );
}
