import { ArrowRight, CornersIn, CornersOut, SlidersHorizontal } from '@phosphor-icons/react';
import type { CSSProperties, FocusEvent } from 'react';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import { WATCH_TEXTS } from './texts';

const ROUND: CSSProperties = {
  position: 'absolute',
  top: spacing.xxl,
  width: 48,
  height: 48,
  borderRadius: 24,
  color: colors.text,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  boxSizing: 'border-box',
};

// Focus from the keyboard holds the controls in view; a click's focus does not.
export function keyboardFocus(event: FocusEvent<HTMLElement>): boolean {
  return event.currentTarget.matches(':focus-visible');
}

interface WatchBackButtonProps {
  onLeave: () => void;
  // The error and prompt views draw it on the surface colour with a border.
  onSurface?: boolean;
  onFocus?: (event: FocusEvent<HTMLButtonElement>) => void;
  onBlur?: () => void;
}

export function WatchBackButton({ onLeave, onSurface = false, onFocus, onBlur }: WatchBackButtonProps) {
  return (
    <Pressable
      aria-label={WATCH_TEXTS.back}
      onPress={onLeave}
      onFocus={onFocus}
      onBlur={onBlur}
      style={{
        ...ROUND,
        insetInlineStart: spacing.md,
        zIndex: 2,
        background: onSurface ? colors.surface : 'rgba(0,0,0,0.65)',
        border: onSurface ? `1px solid ${colors.border}` : 'none',
      }}
    >
      <ArrowRight size={24} aria-hidden="true" />
    </Pressable>
  );
}

interface OverlayControlsProps {
  // Drawn but see-through (the television build keeps them focusable while hidden).
  transparent: boolean;
  label: string;
  hostFullScreen: boolean | null;
  onLeave: () => void;
  onToggleFullScreen: () => void;
  onOpenSettings: () => void;
  onHold: () => void;
  onBackBlur: () => void;
  onQualityBlur: () => void;
}

export function OverlayControls({
  transparent,
  label,
  hostFullScreen,
  onLeave,
  onToggleFullScreen,
  onOpenSettings,
  onHold,
  onBackBlur,
  onQualityBlur,
}: OverlayControlsProps) {
  const holdOnKeyboardFocus = (event: FocusEvent<HTMLButtonElement>) => {
    if (keyboardFocus(event)) onHold();
  };
  return (
    <div style={{ opacity: transparent ? 0 : 1 }}>
      <WatchBackButton onLeave={onLeave} onFocus={holdOnKeyboardFocus} onBlur={onBackBlur} />
      {hostFullScreen !== null ? (
        <Pressable
          aria-label={hostFullScreen ? WATCH_TEXTS.exitFullScreen : WATCH_TEXTS.enterFullScreen}
          onPress={onToggleFullScreen}
          style={{ ...ROUND, insetInlineStart: 76, zIndex: 2, background: 'rgba(6,8,16,0.82)' }}
        >
          {hostFullScreen ? <CornersIn size={23} aria-hidden="true" /> : <CornersOut size={23} aria-hidden="true" />}
        </Pressable>
      ) : null}
      <Pressable
        aria-label={WATCH_TEXTS.qualityButton}
        onPress={onOpenSettings}
        onFocus={holdOnKeyboardFocus}
        onBlur={onQualityBlur}
        style={{
          position: 'absolute',
          top: spacing.xxl,
          insetInlineEnd: spacing.md,
          zIndex: 2,
          minHeight: 44,
          maxWidth: 220,
          padding: '0 14px',
          boxSizing: 'border-box',
          borderRadius: radius.pill,
          background: 'rgba(6,8,16,0.78)',
          color: colors.text,
          display: 'flex',
          alignItems: 'center',
          gap: spacing.xs,
        }}
      >
        <SlidersHorizontal size={20} aria-hidden="true" />
        <span
          style={{
            fontSize: type.caption,
            fontFamily: fonts.regular,
            whiteSpace: 'nowrap',
            overflow: 'hidden',
            textOverflow: 'ellipsis',
          }}
        >
          {label}
        </span>
      </Pressable>
    </div>
  );
}
