import mark from '@assets/brand/cinavo-mark.png';
import { Play } from '@phosphor-icons/react';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { WATCH_TEXTS } from './texts';

interface LoadingLayerProps {
  error: boolean;
  // Inside the host, once a source is in the player: a button that starts it.
  onStart?: () => void;
}

// Stands over the player until it can play, and says so when it cannot.
export function LoadingLayer({ error, onStart }: LoadingLayerProps) {
  return (
    <div
      role={error ? 'alert' : 'progressbar'}
      aria-label={error ? undefined : WATCH_TEXTS.preparing}
      style={{
        position: 'absolute',
        inset: 0,
        zIndex: 1,
        background: colors.background,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: spacing.md,
        padding: spacing.lg,
        textAlign: 'center',
      }}
    >
      <img src={mark} alt={WATCH_TEXTS.logoLabel} width={112} height={112} style={{ objectFit: 'contain' }} />
      {error ? null : (
        <span className="cinavo-spinner" aria-hidden="true" style={{ width: 40, height: 40, borderWidth: 3 }} />
      )}
      <p style={{ margin: 0, color: colors.text, fontFamily: fonts.regular }}>
        {error ? WATCH_TEXTS.unplayable : WATCH_TEXTS.preparing}
      </p>
      {onStart && !error ? (
        <Pressable
          aria-label={WATCH_TEXTS.startPlaybackLabel}
          onPress={onStart}
          style={{
            minHeight: 44,
            padding: `0 ${spacing.md}px`,
            borderRadius: radius.control,
            background: colors.brand,
            color: colors.text,
            fontFamily: fonts.bold,
            display: 'flex',
            alignItems: 'center',
            gap: spacing.xs,
          }}
        >
          <Play size={20} weight="fill" aria-hidden="true" />
          <span>{WATCH_TEXTS.startPlayback}</span>
        </Pressable>
      ) : null}
    </div>
  );
}

// One cue over the picture; it lets every pointer through to the player.
export function SubtitleLine({ text }: { text: string }) {
  return (
    <div
      style={{
        position: 'absolute',
        insetInline: spacing.lg,
        bottom: 82,
        zIndex: 1,
        display: 'flex',
        justifyContent: 'center',
        pointerEvents: 'none',
      }}
    >
      <p
        dir="rtl"
        style={{
          margin: 0,
          maxWidth: 760,
          padding: '4px 10px',
          background: 'rgba(0,0,0,0.72)',
          color: '#FFFFFF',
          fontFamily: fonts.bold,
          fontSize: 18,
          lineHeight: '30px',
          textAlign: 'center',
          whiteSpace: 'pre-line',
        }}
      >
        {text}
      </p>
    </div>
  );
}
