import { BackButton } from '../../shell/BackButton';

// Floats over the hero, and over the loading and error views so that nobody is stranded there.
export function FloatingBackButton() {
  return (
    <BackButton
      fill="rgba(0,0,0,0.55)"
      placement={{ position: 'absolute', top: 52, insetInlineStart: 16, zIndex: 1 }}
    />
  );
}
