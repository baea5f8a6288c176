import { useId, useSyncExternalStore, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { currentAlert, dismissAlert, subscribeToAlerts, type AlertButton, type AlertRequest } from './alert';
import { Pressable } from './Pressable';
import { colors, fonts, radius, spacing, type } from './theme';
import { useModalFocus } from './useModalFocus';

const BUTTON_LOOK: Record<NonNullable<AlertButton['style']>, CSSProperties> = {
  default: { background: colors.brand, border: `1px solid ${colors.brand}` },
  cancel: { background: 'transparent', border: `1px solid ${colors.border}` },
  destructive: { background: colors.danger, border: `1px solid ${colors.danger}` },
};

function AlertBox({ alert }: { alert: AlertRequest }) {
  const titleId = useId();
  const messageId = useId();
  const cancel = alert.buttons.find((button) => button.style === 'cancel');
  const press = (button: AlertButton | undefined) => {
    dismissAlert(alert.id);
    button?.onPress?.();
  };
  // Escape is the cancel button; an alert without one is only closed. Focus starts on the button
  // that destroys nothing.
  const { ref, onKeyDown } = useModalFocus<HTMLDivElement>(() => press(cancel));
  return (
    <div
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1000,
        background: colors.overlay,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        padding: spacing.md,
      }}
    >
      <div
        ref={ref}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={alert.message ? messageId : undefined}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        style={{
          width: 360,
          maxWidth: '100%',
          boxSizing: 'border-box',
          padding: spacing.lg,
          borderRadius: radius.card,
          border: `1px solid ${colors.border}`,
          background: colors.elevated,
          color: colors.text,
          textAlign: 'start',
          outline: 'none',
        }}
      >
        <h2 id={titleId} style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.title, fontWeight: 'normal' }}>
          {alert.title}
        </h2>
        {alert.message ? (
          <p
            id={messageId}
            dir="auto"
            style={{
              margin: `${spacing.sm}px 0 0`,
              color: colors.muted,
              fontFamily: fonts.regular,
              lineHeight: '24px',
            }}
          >
            {alert.message}
          </p>
        ) : null}
        <div style={{ display: 'flex', gap: spacing.xs, marginTop: spacing.lg }}>
          {alert.buttons.map((button, index) => (
            <Pressable
              key={index}
              data-autofocus={button === cancel || (!cancel && index === 0) ? true : undefined}
              onPress={() => press(button)}
              style={({ pressed }) => ({
                ...BUTTON_LOOK[button.style ?? 'default'],
                flex: 1,
                minHeight: 46,
                boxSizing: 'border-box',
                borderRadius: radius.control,
                color: colors.text,
                fontFamily: fonts.bold,
                opacity: pressed ? 0.75 : 1,
              })}
            >
              {button.text}
            </Pressable>
          ))}
        </div>
      </div>
    </div>
  );
}

// Mounted once by the root layout; draws the first queued alert above everything else.
export function AlertDialog() {
  const alert = useSyncExternalStore(subscribeToAlerts, currentAlert);
  return alert ? createPortal(<AlertBox key={alert.id} alert={alert} />, document.body) : null;
}
