import {
  useRef,
  useState,
  type ButtonHTMLAttributes,
  type CSSProperties,
  type FocusEvent,
  type ReactNode,
} from 'react';
import { colors, isTvApp } from './theme';
import { usePressed } from './usePressed';

export interface PressState {
  pressed: boolean;
}

export interface PressableProps extends Omit<
  ButtonHTMLAttributes<HTMLButtonElement>,
  'style' | 'children' | 'onClick' | 'type'
> {
  onPress?: () => void;
  onLongPress?: () => void;
  style?: CSSProperties | ((state: PressState) => CSSProperties);
  children?: ReactNode | ((state: PressState) => ReactNode);
}

const LONG_PRESS_MS = 500;

export const FOCUS_RING: CSSProperties = {
  outline: `3px solid ${colors.brandLight}`,
  outlineOffset: 2,
  transform: 'scale(1.04)',
  zIndex: 1,
};

const RESET: CSSProperties = {
  appearance: 'none',
  background: 'none',
  border: 'none',
  padding: 0,
  margin: 0,
  color: 'inherit',
  font: 'inherit',
  cursor: 'pointer',
  position: 'relative',
};

export function Pressable({
  onPress,
  onLongPress,
  style,
  children,
  disabled,
  onFocus,
  onBlur,
  onPointerDown,
  onPointerUp,
  ...rest
}: PressableProps) {
  const [pressed, pressHandlers] = usePressed(disabled);
  const [focused, setFocused] = useState(false);
  const longPressTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const longPressed = useRef(false);

  const cancelLongPress = () => {
    if (longPressTimer.current !== null) clearTimeout(longPressTimer.current);
    longPressTimer.current = null;
  };

  const state = { pressed };
  const own = typeof style === 'function' ? style(state) : style;
  const shown: CSSProperties = { ...RESET, ...own, ...(isTvApp && focused ? FOCUS_RING : null) };

  return (
    <button
      type="button"
      {...rest}
      disabled={disabled}
      // A disabled control cannot take focus, in the TV variant as anywhere else.
      tabIndex={disabled ? -1 : rest.tabIndex}
      style={shown}
      {...pressHandlers}
      onPointerDown={(event) => {
        pressHandlers.onPointerDown(event);
        longPressed.current = false;
        if (onLongPress && !disabled && event.button === 0) {
          longPressTimer.current = setTimeout(() => {
            longPressed.current = true;
            onLongPress();
          }, LONG_PRESS_MS);
        }
        onPointerDown?.(event);
      }}
      onPointerUp={(event) => {
        pressHandlers.onPointerUp();
        cancelLongPress();
        onPointerUp?.(event);
      }}
      onPointerLeave={() => {
        pressHandlers.onPointerLeave();
        cancelLongPress();
      }}
      onClick={() => {
        if (longPressed.current) {
          longPressed.current = false;
          return;
        }
        onPress?.();
      }}
      onFocus={(event: FocusEvent<HTMLButtonElement>) => {
        if (isTvApp) setFocused(true);
        onFocus?.(event);
      }}
      onBlur={(event: FocusEvent<HTMLButtonElement>) => {
        if (isTvApp) setFocused(false);
        onBlur?.(event);
      }}
    >
      {typeof children === 'function' ? children(state) : children}
    </button>
  );
}
