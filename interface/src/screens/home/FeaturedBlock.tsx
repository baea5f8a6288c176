import { PlayCircle } from '@phosphor-icons/react';
import type { CSSProperties } from 'react';
import { CoverImage } from '../../shell/CoverImage';
import { Link } from '../../shell/Link';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import type { Featured } from './homeRules';
import { HOME_TEXTS } from './texts';

const TEXT_BLOCK: CSSProperties = {
  position: 'absolute',
  insetInline: 0,
  bottom: 0,
  padding: spacing.lg,
  display: 'flex',
  flexDirection: 'column',
  gap: spacing.sm,
};

const OVERVIEW: CSSProperties = {
  margin: 0,
  color: colors.text,
  fontFamily: fonts.regular,
  lineHeight: '25px',
  display: '-webkit-box',
  WebkitBoxOrient: 'vertical',
  WebkitLineClamp: 2,
  overflow: 'hidden',
  textOverflow: 'ellipsis',
};

// At the right edge: the start of the right-to-left block.
const PILL: CSSProperties = {
  alignSelf: 'flex-start',
  minHeight: 48,
  padding: '0 20px',
  boxSizing: 'border-box',
  display: 'flex',
  alignItems: 'center',
  gap: spacing.xs,
  background: colors.brand,
  borderRadius: radius.pill,
  color: colors.text,
  fontFamily: fonts.bold,
};

// The whole block is one link to the title page; the pill is part of it and does not start playback.
export function FeaturedBlock({ featured }: { featured: Featured }) {
  return (
    <Link
      route="title"
      params={{ slug: featured.slug }}
      aria-label={`${HOME_TEXTS.featuredLabelPrefix}${featured.name}`}
      style={({ pressed }) => ({
        display: 'block',
        margin: `0 ${spacing.md}px`,
        borderRadius: radius.card,
        overflow: 'hidden',
        background: colors.elevated,
        opacity: pressed ? 0.84 : 1,
      })}
    >
      <span style={{ display: 'block', position: 'relative', width: '100%', aspectRatio: '1.6' }}>
        {featured.pictureUrl ? <CoverImage key={featured.pictureUrl} url={featured.pictureUrl} /> : null}
        <span
          style={{
            position: 'absolute',
            inset: 0,
            background: `linear-gradient(to bottom, transparent, ${colors.overlay}, ${colors.background})`,
          }}
        />
        <span style={TEXT_BLOCK}>
          <span style={{ color: colors.brandLight, fontFamily: fonts.bold }}>{HOME_TEXTS.featuredEyebrow}</span>
          <span dir="auto" style={{ color: colors.text, fontFamily: fonts.bold, fontSize: type.heading }}>
            {featured.name}
          </span>
          {featured.overview ? (
            <span dir="auto" style={OVERVIEW}>
              {featured.overview}
            </span>
          ) : null}
          <span style={PILL}>
            <PlayCircle size={22} weight="fill" color={colors.text} aria-hidden="true" />
            <span>{HOME_TEXTS.featuredAction}</span>
          </span>
        </span>
      </span>
    </Link>
  );
}
