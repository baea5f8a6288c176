import { Heart, Play } from '@phosphor-icons/react';
import type { Title } from '../../client/titles';
import { DownloadButton } from '../../downloads/DownloadButton';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { TITLE_TEXTS } from './texts';

interface ActionRowProps {
  title: Title;
  routeSlug: string;
  playable: boolean;
  isFavorite: boolean;
  onFavorite: () => void;
}

export function ActionRow({ title, routeSlug, playable, isFavorite, onFavorite }: ActionRowProps) {
  const { push } = useNavigationActions();
  return (
    <div
      style={{
        display: 'flex',
        flexWrap: 'wrap',
        alignItems: 'center',
        gap: spacing.sm,
        margin: `${spacing.lg}px 0`,
      }}
    >
      {playable ? (
        <Pressable
          onPress={() => push('watch', { slug: routeSlug })}
          style={{
            height: 50,
            padding: `0 ${spacing.lg}px`,
            borderRadius: radius.pill,
            background: colors.brand,
            color: colors.text,
            fontFamily: fonts.bold,
            display: 'flex',
            alignItems: 'center',
            gap: spacing.xs,
          }}
        >
          <Play size={20} weight="fill" color={colors.text} aria-hidden="true" />
          <span>{TITLE_TEXTS.watch}</span>
        </Pressable>
      ) : null}
      {title.type === 'movie' ? <DownloadButton title={title} /> : null}
      <Pressable
        aria-label={TITLE_TEXTS.favorite}
        aria-pressed={isFavorite}
        onPress={onFavorite}
        style={{
          width: 50,
          height: 50,
          boxSizing: 'border-box',
          borderRadius: '50%',
          border: `1px solid ${colors.border}`,
          background: colors.surface,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        <Heart
          size={24}
          weight={isFavorite ? 'fill' : 'regular'}
          color={isFavorite ? colors.pink : colors.text}
          aria-hidden="true"
        />
      </Pressable>
    </div>
  );
}
