import { ArrowRight } from '@phosphor-icons/react';
import type { CSSProperties } from 'react';
import { useNavigationActions } from './navigator';
import { Pressable } from './Pressable';
import { NAVIGATION_TEXTS } from './texts';
import { colors } from './theme';

interface BackButtonProps {
  // The circle's fill; none by default.
  fill?: string;
  // Drawn at this opacity while pressed; unchanged by default.
  pressedOpacity?: number;
  // Placement of a button that floats over the screen instead of standing in a row.
  placement?: CSSProperties;
}

// A 48 × 48 circle that goes back. The page reads right to left, so back points right.
export function BackButton({ fill = 'transparent', pressedOpacity = 1, placement }: BackButtonProps) {
  const { back } = useNavigationActions();
  return (
    <Pressable
      aria-label={NAVIGATION_TEXTS.back}
      onPress={back}
      style={({ pressed }) => ({
        ...placement,
        width: 48,
        height: 48,
        flexShrink: 0,
        borderRadius: '50%',
        background: fill,
        color: colors.text,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        opacity: pressed ? pressedOpacity : 1,
      })}
    >
      <ArrowRight size={24} aria-hidden="true" />
    </Pressable>
  );
}
