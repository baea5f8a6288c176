import type { ReactNode } from 'react';
import { colors, fonts, spacing } from '../../shell/theme';

export function SectionHeading({ children }: { children: ReactNode }) {
  return (
    <h2
      style={{
        margin: `${spacing.xl}px 0 ${spacing.sm}px`,
        color: colors.text,
        fontFamily: fonts.bold,
        fontSize: 20,
        fontWeight: 'normal',
      }}
    >
      {children}
    </h2>
  );
}
