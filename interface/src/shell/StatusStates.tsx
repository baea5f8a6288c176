import { WifiSlash } from '@phosphor-icons/react';
import type { CSSProperties, ReactNode } from 'react';
import { Pressable } from './Pressable';
import { Screen } from './Screen';
import { STATUS_TEXTS } from './texts';
import { colors, fonts, radius, spacing } from './theme';

const BOX: CSSProperties = {
  minHeight: 220,
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  justifyContent: 'center',
  gap: spacing.sm,
  padding: spacing.lg,
  boxSizing: 'border-box',
  textAlign: 'center',
};

const TITLE: CSSProperties = { color: colors.text, fontFamily: fonts.bold, fontSize: 18, margin: 0 };
const BODY: CSSProperties = { color: colors.muted, fontFamily: fonts.regular, margin: 0 };

export function LoadingState({ label = STATUS_TEXTS.loading }: { label?: string }) {
  return (
    <div style={BOX} role="progressbar" aria-label={label}>
      <span className="cinavo-spinner" aria-hidden="true" />
      <p style={BODY}>{label}</p>
    </div>
  );
}

export function ErrorState({
  message = STATUS_TEXTS.errorMessage,
  onRetry,
}: {
  message?: string;
  onRetry?: () => void;
}) {
  return (
    <div style={BOX}>
      <WifiSlash size={38} color={colors.muted} aria-hidden="true" />
      <p style={TITLE}>{STATUS_TEXTS.errorTitle}</p>
      {/* The service's own message, in whatever script it came. */}
      <p dir="auto" style={BODY}>
        {message}
      </p>
      {onRetry ? (
        <Pressable
          onPress={onRetry}
          style={({ pressed }) => ({
            minHeight: 48,
            padding: `0 ${spacing.lg}px`,
            borderRadius: radius.control,
            background: colors.brand,
            color: colors.text,
            fontFamily: fonts.bold,
            opacity: pressed ? 0.75 : 1,
          })}
        >
          {STATUS_TEXTS.retry}
        </Pressable>
      ) : null}
    </div>
  );
}

export function EmptyState({ message = STATUS_TEXTS.emptyTitle }: { message?: string }) {
  return (
    <div style={BOX}>
      <p style={TITLE}>{message}</p>
      <p style={BODY}>{STATUS_TEXTS.emptyHint}</p>
    </div>
  );
}

interface StatusScreenProps {
  // The way back, placed over the block by its own style.
  back: ReactNode;
  // Added to the centring box: a column of several blocks, room kept for the way back.
  style?: CSSProperties;
  children: ReactNode;
}

// A screen with nothing but a status block (and what goes with it) in its middle.
export function StatusScreen({ back, style, children }: StatusScreenProps) {
  return (
    <Screen>
      <div
        style={{
          position: 'relative',
          minHeight: '100%',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          ...style,
        }}
      >
        {back}
        {children}
      </div>
    </Screen>
  );
}
