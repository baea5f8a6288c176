import { useQuery } from '@tanstack/react-query';
import type { CSSProperties, ReactNode } from 'react';
import { catalogKeys, getTitle } from '../../client/catalog';
import { shownTitle, type Title } from '../../client/titles';
import { useAuthStore } from '../../shell/authStore';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { QueryBlock } from '../../shell/QueryBlock';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { ActionRow } from './ActionRow';
import { CommentsSection } from './comments/CommentsSection';
import { FloatingBackButton } from './FloatingBackButton';
import { SeasonsSection } from './SeasonsSection';
import { SectionHeading } from './SectionHeading';
import { TitleHero } from './TitleHero';
import { PartsLine } from './PartsLine';
import { actorParts, canPlayFilm, factParts, genreParts } from './titleRules';
import { TITLE_TEXTS } from './texts';
import { useFavorite } from './useFavorite';

const FACTS: CSSProperties = {
  margin: 0,
  color: colors.muted,
  fontFamily: fonts.regular,
  lineHeight: '26px',
};

function StatusView({ children }: { children: ReactNode }) {
  return (
    <div style={{ position: 'relative', minHeight: '100%', paddingTop: 100 }}>
      <FloatingBackButton />
      {children}
    </div>
  );
}

function TitleBody({ title, routeSlug }: { title: Title; routeSlug: string }) {
  const { push } = useNavigationActions();
  const signedIn = useAuthStore((state) => state.user !== null);
  const favorite = useFavorite(title.slug, signedIn);
  const facts = factParts(title);
  const actors = actorParts(title);
  return (
    <div style={{ position: 'relative', padding: spacing.md, marginTop: -30 }}>
      <h1
        dir="auto"
        style={{
          margin: 0,
          color: colors.text,
          fontFamily: fonts.bold,
          fontSize: type.heading,
          fontWeight: 'normal',
        }}
      >
        {shownTitle(title)}
      </h1>
      {title.originalTitle ? (
        <p dir="auto" style={{ margin: 0, color: colors.muted, fontSize: 14 }}>
          {title.originalTitle}
        </p>
      ) : null}
      {/* Numbers, Latin and Persian in one line, in the page's direction: the year stands at the right. */}
      {facts.length > 0 ? <PartsLine parts={facts} separator={TITLE_TEXTS.factsSeparator} style={FACTS} /> : null}
      <ActionRow
        title={title}
        routeSlug={routeSlug}
        playable={canPlayFilm(title)}
        isFavorite={favorite.isFavorite}
        onFavorite={() => (signedIn ? favorite.toggle() : push('login'))}
      />
      <p
        dir="auto"
        style={{
          margin: 0,
          color: colors.text,
          fontFamily: fonts.regular,
          fontSize: 15,
          lineHeight: '29px',
        }}
      >
        {title.overview ? title.overview : TITLE_TEXTS.noOverview}
      </p>
      {title.type === 'series' ? <SeasonsSection title={title} routeSlug={routeSlug} /> : null}
      <SectionHeading>{TITLE_TEXTS.genresHeading}</SectionHeading>
      <PartsLine parts={genreParts(title)} separator={TITLE_TEXTS.listSeparator} style={FACTS} />
      {actors !== null ? (
        <>
          <SectionHeading>{TITLE_TEXTS.actorsHeading}</SectionHeading>
          <PartsLine parts={actors} separator={TITLE_TEXTS.listSeparator} style={FACTS} />
        </>
      ) : null}
      <CommentsSection slug={routeSlug} />
    </div>
  );
}

export function TitleScreen() {
  const routeSlug = useRouteParams().slug ?? '';
  const title = useQuery({ queryKey: catalogKeys.title(routeSlug), queryFn: () => getTitle(routeSlug) });
  return (
    <Screen>
      <QueryBlock
        query={title}
        loading={
          <StatusView>
            <LoadingState />
          </StatusView>
        }
        failure={(error, retry) => (
          <StatusView>
            <ErrorState message={error.message} onRetry={retry} />
          </StatusView>
        )}
      >
        {(record) => (
          <div style={{ paddingBottom: 60 }}>
            <TitleHero backdropUrl={record.backdropUrl} />
            <TitleBody title={record} routeSlug={routeSlug} />
          </div>
        )}
      </QueryBlock>
    </Screen>
  );
}
