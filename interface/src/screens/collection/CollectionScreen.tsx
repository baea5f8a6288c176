import { ArrowRight, FilmSlate } from '@phosphor-icons/react';
import { useQuery } from '@tanstack/react-query';
import { collectionKeys, getCollection } from '../../client/collections';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { shownText } from './collectionRules';
import { CollectionRow } from './CollectionRow';
import { COLLECTION_TEXTS } from './texts';

function Header({ name }: { name: string }) {
  const { back } = useNavigationActions();
  return (
    <header
      style={{
        minHeight: 62,
        flexShrink: 0,
        padding: `0 ${spacing.sm}px`,
        display: 'flex',
        flexDirection: 'row-reverse',
        alignItems: 'center',
        gap: spacing.sm,
      }}
    >
      <Pressable
        aria-label={COLLECTION_TEXTS.back}
        onPress={back}
        style={{
          width: 48,
          height: 48,
          flexShrink: 0,
          color: colors.text,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        <ArrowRight size={24} aria-hidden="true" />
      </Pressable>
      <h1
        dir="auto"
        style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: type.title, fontWeight: 'normal' }}
      >
        {name}
      </h1>
    </header>
  );
}

function EmptyView() {
  return (
    <div
      style={{
        flex: 1,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: spacing.md,
      }}
    >
      <FilmSlate size={44} color={colors.muted} aria-hidden="true" />
      <p dir="auto" style={{ margin: 0, color: colors.muted, fontFamily: fonts.regular }}>
        {COLLECTION_TEXTS.empty}
      </p>
    </div>
  );
}

export function CollectionScreen() {
  const id = useRouteParams().id ?? '';
  const collection = useQuery({ queryKey: collectionKeys.collection(id), queryFn: () => getCollection(id) });
  const record = collection.isError ? undefined : collection.data;

  let body;
  if (collection.isPending) body = <LoadingState />;
  else if (collection.isError) {
    body = <ErrorState message={collection.error.message} onRetry={() => void collection.refetch()} />;
  } else if (collection.data.items.length > 0) {
    body = (
      <ul
        style={{
          listStyle: 'none',
          margin: 0,
          padding: `${spacing.md}px ${spacing.md}px ${spacing.xxl}px`,
          display: 'flex',
          flexDirection: 'column',
          gap: spacing.sm,
        }}
      >
        {collection.data.items.map((item, index) => (
          <li key={index}>
            <CollectionRow item={item} />
          </li>
        ))}
      </ul>
    );
  } else body = <EmptyView />;

  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <Header name={record ? (shownText(record.name) ?? '') : COLLECTION_TEXTS.defaultName} />
        <div style={{ flex: 1, minHeight: 0, overflowY: 'auto', display: 'flex', flexDirection: 'column' }}>{body}</div>
      </div>
    </Screen>
  );
}
