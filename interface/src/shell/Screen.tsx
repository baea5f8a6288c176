import type { CSSProperties, ReactNode } from 'react';
import { colors } from './theme';

const SCREEN_STYLE: CSSProperties = {
  flex: 1,
  width: '100%',
  height: '100%',
  boxSizing: 'border-box',
  paddingTop: 'env(safe-area-inset-top, 0px)',
  background: colors.background,
  color: colors.text,
  overflowY: 'auto',
  overflowX: 'hidden',
};

// Each screen scrolls its own content; the page itself never scrolls.
export function Screen({ children }: { children?: ReactNode }) {
  return <main style={SCREEN_STYLE}>{children}</main>;
}
