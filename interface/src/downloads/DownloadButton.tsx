import { CheckCircle, DownloadSimple, X } from '@phosphor-icons/react';
import { useId, useState } from 'react';
import { createPortal } from 'react-dom';
import type { Title } from '../client/titles';
import { showAlert } from '../shell/alert';
import { useNavigationActions } from '../shell/navigator';
import { Pressable } from '../shell/Pressable';
import { colors, fonts, radius, spacing, type } from '../shell/theme';
import { useModalFocus } from '../shell/useModalFocus';
import { getDownloadChoices, type DownloadChoice } from './downloadChoices';
import { enqueueDownload } from './downloadManager';
import { choiceLabel, choiceStatusLine, downloadButtonLabel, sheetTitleLine } from './downloadViewRules';
import { DOWNLOAD_BUTTON_TEXTS } from './texts';
import { useDownloads } from './useDownloads';

interface DownloadButtonProps {
  title: Title;
  season?: number;
  episode?: number;
  compact?: boolean;
}

interface SheetProps {
  title: Title;
  season: number | undefined;
  episode: number | undefined;
  choices: readonly DownloadChoice[];
  onClose: () => void;
}

function ChoiceSheet({ title, season, episode, choices, onClose }: SheetProps) {
  const { push } = useNavigationActions();
  const downloads = useDownloads();
  const [startingId, setStartingId] = useState<string | null>(null);
  const headingId = useId();
  const { ref, onKeyDown } = useModalFocus<HTMLDivElement>(onClose);

  const openDownloads = () => {
    onClose();
    push('downloads');
  };

  const choose = async (choice: DownloadChoice) => {
    const item = downloads.find((entry) => entry.id === choice.file.id);
    if (item && item.status !== 'error') {
      openDownloads();
      return;
    }
    setStartingId(choice.file.id);
    try {
      await enqueueDownload({ title, choice, season, episode });
      openDownloads();
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : '';
      showAlert(DOWNLOAD_BUTTON_TEXTS.startFailedTitle, message || DOWNLOAD_BUTTON_TEXTS.startFailedFallback);
    } finally {
      setStartingId(null);
    }
  };

  return createPortal(
    <div style={{ position: 'fixed', inset: 0, zIndex: 900, display: 'flex', flexDirection: 'column' }}>
      <div aria-hidden="true" onClick={onClose} style={{ flex: 1, background: colors.overlay }} />
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        onKeyDown={onKeyDown}
        className="cinavo-sheet"
        style={{
          position: 'absolute',
          insetInline: 0,
          bottom: 0,
          maxHeight: '76%',
          overflowY: 'auto',
          boxSizing: 'border-box',
          padding: `${spacing.md}px ${spacing.md}px ${spacing.xl}px`,
          borderRadius: `${radius.card + 8}px ${radius.card + 8}px 0 0`,
          background: colors.elevated,
          color: colors.text,
        }}
      >
        <div style={{ display: 'flex', alignItems: 'flex-start', gap: spacing.sm, marginBottom: spacing.md }}>
          <div style={{ flex: 1, minWidth: 0, textAlign: 'start' }}>
            <h2
              id={headingId}
              style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.title, fontWeight: 'normal' }}
            >
              {DOWNLOAD_BUTTON_TEXTS.sheetHeading}
            </h2>
            <p style={{ margin: `${spacing.xxs}px 0 0`, color: colors.muted, fontFamily: fonts.regular }}>
              {sheetTitleLine(title, season, episode)}
            </p>
          </div>
          <Pressable
            aria-label={DOWNLOAD_BUTTON_TEXTS.closeSheet}
            onPress={onClose}
            style={{
              width: 40,
              height: 40,
              borderRadius: '50%',
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              color: colors.text,
            }}
          >
            <X size={21} aria-hidden="true" />
          </Pressable>
        </div>
        <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.xs }}>
          {choices.map((choice) => {
            const item = downloads.find((entry) => entry.id === choice.file.id);
            const starting = startingId === choice.file.id;
            return (
              <Pressable
                key={choice.file.id}
                aria-label={choiceLabel(choice)}
                aria-busy={starting || undefined}
                // Marked rather than truly disabled, so the pressed row keeps the focus that a
                // failure's alert hands back to it.
                aria-disabled={startingId !== null || undefined}
                onPress={() => {
                  if (startingId === null) void choose(choice);
                }}
                style={({ pressed }) => ({
                  minHeight: 74,
                  boxSizing: 'border-box',
                  padding: `${spacing.sm}px ${spacing.md}px`,
                  borderRadius: radius.card,
                  border: `1px solid ${colors.border}`,
                  background: colors.surface,
                  display: 'flex',
                  alignItems: 'center',
                  gap: spacing.sm,
                  opacity: pressed ? 0.75 : startingId !== null && !starting ? 0.6 : 1,
                  cursor: startingId !== null ? 'default' : 'pointer',
                })}
              >
                <span style={{ flex: 1, minWidth: 0, textAlign: 'start', display: 'flex', flexDirection: 'column' }}>
                  <span style={{ fontFamily: fonts.bold, color: colors.text }}>{choice.label}</span>
                  <span style={{ fontFamily: fonts.regular, fontSize: type.body, color: colors.muted }}>
                    {choiceStatusLine(choice, item)}
                  </span>
                </span>
                {starting ? (
                  <span className="cinavo-spinner" aria-hidden="true" />
                ) : item?.status === 'completed' ? (
                  <CheckCircle size={24} weight="fill" color={colors.success} aria-hidden="true" />
                ) : (
                  <DownloadSimple size={24} color={colors.brandLight} aria-hidden="true" />
                )}
              </Pressable>
            );
          })}
        </div>
        <p
          style={{
            margin: `${spacing.md}px 0 0`,
            color: colors.muted,
            fontFamily: fonts.regular,
            fontSize: type.caption,
            lineHeight: '21px',
            textAlign: 'start',
          }}
        >
          {DOWNLOAD_BUTTON_TEXTS.folderNote}
        </p>
      </div>
    </div>,
    document.body,
  );
}

// Beside the watch button of a film and each episode of a series; drawn only when there is a file to save.
export function DownloadButton({ title, season, episode, compact = false }: DownloadButtonProps) {
  const [open, setOpen] = useState(false);
  const choices = getDownloadChoices(title, season, episode);
  if (choices.length === 0) return null;
  return (
    <>
      <Pressable
        aria-label={downloadButtonLabel(episode)}
        aria-haspopup="dialog"
        onPress={() => setOpen(true)}
        style={({ pressed }) => ({
          boxSizing: 'border-box',
          border: `1px solid ${colors.border}`,
          background: colors.surface,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          gap: spacing.xs,
          opacity: pressed ? 0.75 : 1,
          ...(compact
            ? { width: 44, height: 44, borderRadius: radius.control }
            : { minHeight: 50, padding: `0 ${spacing.lg}px`, borderRadius: radius.pill }),
        })}
      >
        <DownloadSimple size={compact ? 19 : 23} color={colors.brandLight} aria-hidden="true" />
        {compact ? null : (
          <span style={{ color: colors.text, fontFamily: fonts.bold }}>{DOWNLOAD_BUTTON_TEXTS.label}</span>
        )}
      </Pressable>
      {open ? (
        <ChoiceSheet title={title} season={season} episode={episode} choices={choices} onClose={() => setOpen(false)} />
      ) : null}
    </>
  );
}
