import type { CSSProperties, ComponentProps, ReactNode } from 'react';
import { BackButton } from './BackButton';
import { colors, fonts, spacing, type } from './theme';

interface ScreenHeaderProps {
  heading: string;
  // A name from the service may be in any script; a fixed heading is Persian.
  headingFromService?: boolean;
  headingSize?: number;
  minHeight: number;
  gap?: number;
  padding?: CSSProperties['padding'];
  back?: ComponentProps<typeof BackButton>;
}

// The title row of a stack or category screen: the back button at the start (the right edge), then the heading.
export function ScreenHeader({
  heading,
  headingFromService = false,
  headingSize = type.heading,
  minHeight,
  gap = spacing.sm,
  padding = 0,
  back,
}: ScreenHeaderProps) {
  return (
    <div style={{ minHeight, padding, display: 'flex', alignItems: 'center', gap, flexShrink: 0 }}>
      <BackButton {...back} />
      <h1
        dir={headingFromService ? 'auto' : undefined}
        style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: headingSize, fontWeight: 'normal' }}
      >
        {heading}
      </h1>
    </div>
  );
}

// The heading of a tab's own screen, which has no way back.
export function TabHeading({ children }: { children: ReactNode }) {
  return <h1 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: type.heading }}>{children}</h1>;
}
