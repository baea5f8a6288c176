import { useQuery } from '@tanstack/react-query';
import type { CSSProperties, ReactNode } from 'react';
import { catalogKeys, getTitle } from '../../client/catalog';
import { shownTitle, type Title } from '../../client/titles';
import { useAuthStore } from '../../shell/authStore';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { ActionRow } from './ActionRow';
import { BackButton } from './BackButton';
import { SeasonsSection } from './SeasonsSection';
import { SectionHeading } from './SectionHeading';
import { TitleHero } from './TitleHero';
import { actorsLine, canPlayFilm, factsLine, genresLine } from './titleRules';
import { TITLE_TEXTS } from './texts';
import { useFavorite } from './useFavorite';

const FACTS: CSSProperties = {
  margin: 0,
  color: colors.muted,
  fontFamily: fonts.regular,
  lineHeight: '26px',
  textAlign: 'right',
};

function StatusView({ children }: { children: ReactNode }) {
  return (
    <Screen>
      <div style={{ position: 'relative', minHeight: '100%', paddingTop: 100 }}>
        <BackButton />
        {children}
      </div>
    </Screen>
  );
}

function TitleBody({ title, routeSlug }: { title: Title; routeSlug: string }) {
  const { push } = useNavigationActions();
  const signedIn = useAuthStore((state) => state.user !== null);
  const favorite = useFavorite(title.slug, signedIn);
  const facts = factsLine(title);
  const actors = actorsLine(title);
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
          textAlign: 'right',
        }}
      >
        {shownTitle(title)}
      </h1>
      {title.originalTitle ? (
        <p dir="auto" style={{ margin: 0, color: colors.muted, fontSize: 14, textAlign: 'right' }}>
          {title.originalTitle}
        </p>
      ) : null}
      {facts ? (
        <p dir="auto" style={FACTS}>
          {facts}
        </p>
      ) : null}
      <ActionRow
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
          textAlign: 'right',
        }}
      >
        {title.overview ? title.overview : TITLE_TEXTS.noOverview}
      </p>
      {title.type === 'series' ? <SeasonsSection routeSlug={routeSlug} seasons={title.downloads} /> : null}
      <SectionHeading>{TITLE_TEXTS.genresHeading}</SectionHeading>
      <p dir="auto" style={FACTS}>
        {genresLine(title)}
      </p>
      {actors !== null ? (
        <>
          <SectionHeading>{TITLE_TEXTS.actorsHeading}</SectionHeading>
          <p dir="auto" style={FACTS}>
            {actors}
          </p>
        </>
      ) : null}
      {/* The comments of this title take their place here. */}
    </div>
  );
}

export function TitleScreen() {
  const routeSlug = useRouteParams().slug ?? '';
  const title = useQuery({ queryKey: catalogKeys.title(routeSlug), queryFn: () => getTitle(routeSlug) });

  if (title.isPending) {
    return (
      <StatusView>
        <LoadingState />
      </StatusView>
    );
  }
  if (title.isError) {
    return (
      <StatusView>
        <ErrorState message={title.error.message} onRetry={() => void title.refetch()} />
      </StatusView>
    );
  }
  return (
    <Screen>
      <div style={{ paddingBottom: 60 }}>
        <TitleHero backdropUrl={title.data.backdropUrl} />
        <TitleBody title={title.data} routeSlug={routeSlug} />
      </div>
    </Screen>
  );
}
