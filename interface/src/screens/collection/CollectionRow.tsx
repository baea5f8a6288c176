import { FilmSlate } from '@phosphor-icons/react';
import type { CSSProperties } from 'react';
import type { CollectionItem } from '../../client/collections';
import { CoverImage } from '../../shell/CoverImage';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { itemSlug, kindLabel, shownText } from './collectionRules';

const POSTER: CSSProperties = {
  position: 'relative',
  flexShrink: 0,
  width: 58,
  height: 82,
  borderRadius: radius.sm,
  overflow: 'hidden',
  background: colors.elevated,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};

const LINE: CSSProperties = { margin: 0 };

// Rows give no feedback while pressed.
export function CollectionRow({ item }: { item: CollectionItem }) {
  const { push } = useNavigationActions();
  const slug = itemSlug(item);
  const posterUrl = shownText(item.posterUrl);
  const kind = kindLabel(item.type);
  const note = shownText(item.note);
  return (
    <Pressable
      disabled={slug === null}
      onPress={() => {
        if (slug !== null) push('title', { slug });
      }}
      style={{
        minHeight: 108,
        padding: spacing.sm,
        boxSizing: 'border-box',
        background: colors.surface,
        border: `1px solid ${colors.border}`,
        borderRadius: radius.card,
        display: 'flex',
        alignItems: 'center',
        gap: spacing.md,
        width: '100%',
        cursor: slug === null ? 'default' : 'pointer',
      }}
    >
      <span style={POSTER}>
        {posterUrl ? (
          <CoverImage key={posterUrl} url={posterUrl} />
        ) : (
          <FilmSlate size={24} color={colors.muted} aria-hidden="true" />
        )}
      </span>
      <span style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 6, textAlign: 'start' }}>
        <span dir="auto" style={{ ...LINE, color: colors.text, fontFamily: fonts.bold }}>
          {shownText(item.title)}
        </span>
        {kind !== null ? <span style={{ ...LINE, color: colors.muted, fontFamily: fonts.regular }}>{kind}</span> : null}
        {note !== null ? (
          <span dir="auto" style={{ ...LINE, color: colors.muted, fontFamily: fonts.regular }}>
            {note}
          </span>
        ) : null}
      </span>
    </Pressable>
  );
}
