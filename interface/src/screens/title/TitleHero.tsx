import { CoverImage } from '../../shell/CoverImage';
import { colors } from '../../shell/theme';
import { FloatingBackButton } from './FloatingBackButton';

export function TitleHero({ backdropUrl }: { backdropUrl: string | null }) {
  return (
    <div style={{ position: 'relative', height: 310, background: colors.elevated }}>
      {backdropUrl ? <CoverImage key={backdropUrl} url={backdropUrl} /> : null}
      <div
        style={{
          position: 'absolute',
          inset: 0,
          background: `linear-gradient(to bottom, transparent, ${colors.background})`,
        }}
      />
      <FloatingBackButton />
    </div>
  );
}
