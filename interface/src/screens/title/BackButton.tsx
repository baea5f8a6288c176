import { ArrowRight } from '@phosphor-icons/react';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors } from '../../shell/theme';
import { TITLE_TEXTS } from './texts';

// Floats over the hero, and over the loading and error views so that nobody is stranded there.
export function BackButton() {
  const { back } = useNavigationActions();
  return (
    <Pressable
      aria-label={TITLE_TEXTS.back}
      onPress={back}
      style={{
        position: 'absolute',
        top: 52,
        right: 16,
        zIndex: 1,
        width: 48,
        height: 48,
        borderRadius: '50%',
        background: 'rgba(0,0,0,0.55)',
        color: colors.text,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <ArrowRight size={24} aria-hidden="true" />
    </Pressable>
  );
}
