import { Play } from '@phosphor-icons/react';
import type { Series } from '../../client/titles';
import { DownloadButton } from '../../downloads/DownloadButton';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { SectionHeading } from './SectionHeading';
import { TITLE_TEXTS } from './texts';

// Season and episode numbers are written in Western digits, as the service sends them.
export function SeasonsSection({ title, routeSlug }: { title: Series; routeSlug: string }) {
  const { push } = useNavigationActions();
  return (
    <section>
      <SectionHeading>{TITLE_TEXTS.seasonsHeading}</SectionHeading>
      {title.downloads.map((season, seasonIndex) => (
        <div key={seasonIndex}>
          <p style={{ margin: `${spacing.xs}px 0`, color: colors.brandLight, fontFamily: fonts.bold }}>
            {`${TITLE_TEXTS.seasonPrefix}${String(season.season)}`}
          </p>
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: spacing.xs }}>
            {season.episodes.map((episode, episodeIndex) => (
              <div key={episodeIndex} style={{ display: 'flex', gap: 5 }}>
                <Pressable
                  aria-label={`${TITLE_TEXTS.playEpisodePrefix}${String(episode.episode)}`}
                  onPress={() =>
                    push('watch', {
                      slug: routeSlug,
                      season: String(season.season),
                      episode: String(episode.episode),
                    })
                  }
                  style={{
                    minHeight: 44,
                    padding: '0 14px',
                    boxSizing: 'border-box',
                    borderRadius: radius.control,
                    background: colors.surface,
                    border: `1px solid ${colors.border}`,
                    display: 'flex',
                    alignItems: 'center',
                    gap: 6,
                  }}
                >
                  <Play size={16} color={colors.brandLight} aria-hidden="true" />
                  <span style={{ color: colors.text, fontFamily: fonts.regular }}>
                    {`${TITLE_TEXTS.episodePrefix}${String(episode.episode)}`}
                  </span>
                </Pressable>
                <DownloadButton title={title} season={season.season} episode={episode.episode} compact />
              </div>
            ))}
          </div>
        </div>
      ))}
    </section>
  );
}
